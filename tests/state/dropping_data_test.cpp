// Data that are no longer valid: the scale says "no data" and the response
// buffers are cleared for the record length, nothing beyond it.
#include <gtest/gtest.h>

#include "app/reset.h"
#include "state/state.h"

namespace {

TEST(DropData, ClearsTheRecordsOfTheLengthAndNothingElse) {
  struct Case {
    int nfft;
    bool keep_b;
  } cases[] = {{512, false}, {512, true}, {8192, false}, {16384, true}};
  for (const Case& c : cases) {
    reset_program_state();
    for (float& v : sigbuf.store) v = 7.0f;
    nsgnl.nfft = static_cast<std::int16_t>(c.nfft);
    nsgnl.fscal = 3.0f;
    drop_data(c.keep_b);
    EXPECT_EQ(nsgnl.fscal, 0.0f);
    const float* a = sigbuf.xa.data();
    const float* b = sigbuf.xb.data();
    const float* s = sigbuf.xs.data();
    // xa | xb | xs lie one after another: a 16384-point xa covers most of xb.
    for (const float* p = sigbuf.store; p < sigbuf.store + 2 * kNbuf + kNbig; ++p) {
      bool in_a = p >= a && p < a + c.nfft;
      bool in_b = !c.keep_b && p >= b && p < b + c.nfft;
      ASSERT_EQ(*p, in_a || in_b ? 0.0f : 7.0f)
          << "nfft " << c.nfft << (c.keep_b ? " keep b" : "") << " at " << (p - a) << (p >= s ? " (xs)" : "");
    }
  }
  reset_program_state();
}

}  // namespace
