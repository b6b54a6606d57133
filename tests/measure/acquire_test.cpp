#include <cstdint>
#include <vector>

#include "daq/backend.h"
#include "measure/freq_rsp.h"
#include "measure/stimulus.h"
#include "measure_fixture.h"

namespace {

// A back end that answers every measurement with a chosen status and notes
// the status it was asked with; it marks xa so that a test sees it was called.
class Status : public AcqBackend {
 public:
  std::int16_t answer = 0, asked = -1;
  void start(std::int16_t& ierr) override { ierr = 0; }
  void play_record(int, int, const std::int16_t*, float* xa, float*, int, std::int16_t& ierr,
                   int) override {
    asked = ierr;
    xa[0] = 1.0f;
    ierr = answer;
  }
};

using Acquire = MeasureTest;

// Every status a back end gives, for each kind of pass: what the measurement
// makes of it, and the status the back end is asked with (2 only for the later
// passes of a series). Status 2 ends a series but is a warning for a single pass.
TEST_F(Acquire, StatusesOfEachPass) {
  struct Case {
    Pass pass;
    std::int16_t status;
    Acquired want;
    std::int16_t asked;
  };
  const Case cases[] = {
      {Pass::single, kAcqOk, Acquired::ok, 1},        {Pass::single, 1, Acquired::ok, 1},
      {Pass::single, 2, Acquired::ok, 1},             {Pass::single, kAcqFailed, Acquired::failed, 1},
      {Pass::single, kAcqAbandoned, Acquired::kept, 1}, {Pass::single, kAcqGone, Acquired::kept, 1},
      {Pass::first, kAcqOk, Acquired::ok, 1},         {Pass::first, 2, Acquired::kept, 1},
      {Pass::first, kAcqFailed, Acquired::failed, 1}, {Pass::first, kAcqGone, Acquired::kept, 1},
      {Pass::later, 1, Acquired::ok, 2},              {Pass::later, 2, Acquired::kept, 2},
      {Pass::later, kAcqFailed, Acquired::failed, 2}, {Pass::later, kAcqAbandoned, Acquired::kept, 2},
  };
  Status be;
  set_acq_backend(&be);
  nsgnl.nfft = 64;
  nsgnl.iclk = 20;
  nsgnl.navg = 1;
  std::vector<std::int16_t> out(64, 0);
  // The run's first call is the back end's start: nothing is measured.
  EXPECT_EQ(acquire(sampling_now(), out.data(), records_now(), 1), Acquired::ok);
  EXPECT_EQ(be.asked, -1);
  for (const Case& c : cases) {
    be.answer = c.status;
    be.asked = -1;
    EXPECT_EQ(acquire(sampling_now(), out.data(), records_now(), 1, c.pass), c.want)
        << "pass " << static_cast<int>(c.pass) << " status " << c.status;
    EXPECT_EQ(be.asked, c.asked) << "pass " << static_cast<int>(c.pass) << " status " << c.status;
  }
  set_acq_backend(nullptr);
}

// The kept data come back as they were over the whole length of the
// records: with the longest record channel A runs on through channel B's
// storage, and both the record and its stimulus spectrum reach nfft + 2.
TEST_F(Acquire, KeptDataComeBackOverTheRecords) {
  for (int n : {512, 16384}) {
    nsgnl.nfft = static_cast<std::int16_t>(n);
    Records r = records_now();
    for (int k = 0; k < n + 2; ++k) r.xa[k] = static_cast<float>(k) + 0.5f;
    for (int k = 0; k < n + 2; ++k) r.xs[k] = -static_cast<float>(k);
    for (int i = 1; i <= n; ++i) r.idac(i) = static_cast<std::int16_t>(i % 30000);
    nsgnl.fscal = 3.0f;
    std::vector<float> xa(r.xa.begin(), r.xa.begin() + n + 2), xb(r.xb.begin(), r.xb.begin() + n + 2);
    std::vector<float> xs(r.xs.begin(), r.xs.begin() + n + 2);
    std::vector<std::int16_t> idac(r.idac.begin(), r.idac.begin() + n);
    const KeptData kept(sampling_now(), r);
    for (int k = 0; k < n + 2; ++k) r.xa[k] = r.xb[k] = r.xs[k] = 9.0f;
    for (int i = 1; i <= n; ++i) r.idac(i) = 7;
    nsgnl.fscal = 0.0f;
    kept.restore();
    EXPECT_EQ(std::vector<float>(r.xa.begin(), r.xa.begin() + n + 2), xa) << n;
    EXPECT_EQ(std::vector<float>(r.xb.begin(), r.xb.begin() + n + 2), xb) << n;
    EXPECT_EQ(std::vector<float>(r.xs.begin(), r.xs.begin() + n + 2), xs) << n;
    EXPECT_EQ(std::vector<std::int16_t>(r.idac.begin(), r.idac.begin() + n), idac) << n;
    EXPECT_EQ(nsgnl.fscal, 3.0f) << n;
  }
}

}  // namespace
