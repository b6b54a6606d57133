// The a/d modes by name are the numbers the files store: files written by
// older runs and by the exporter's users hold 1 to 5, and a mode read back
// must be the one that was measured.
#include <gtest/gtest.h>

#include <string>

#include "app/reset.h"
#include "files/datafile.h"
#include "files/setup.h"
#include "pc/session.h"
#include "state/state.h"

TEST(AdModeNumbers, AreThoseOfTheSetupAndDataFiles) {
  struct Case {
    AdMode mode;
    int stored;
  } cases[] = {{AdMode::ChannelA, 1}, {AdMode::ChannelB, 2}, {AdMode::Stereo, 3},
               {AdMode::RatioAB, 4}, {AdMode::RatioBA, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    reset_program_state();
    rdfdef();
    nsgnl.set_admode(c.mode);
    const std::string text = wdflines();
    const std::string line34 = "iadflag        " + std::to_string(c.stored) + "\r\n";
    ASSERT_GE(text.size(), line34.size());
    EXPECT_EQ(text.substr(text.size() - line34.size()), line34);
    reset_program_state();
    rdfdef();
    ASSERT_TRUE(rdflines(text));
    EXPECT_EQ(nsgnl.admode(), c.mode);

    DataFile df;
    df.h.set_admode(c.mode);
    df.h.nfft = 64;
    df.h.iclk = 20;
    if (has_a(c.mode)) df.a.assign(66, 0.5f);
    if (has_b(c.mode)) df.b.assign(66, 0.25f);
    const std::string bin = df_binary(df), asc = df_ascii(df);
    EXPECT_EQ(static_cast<unsigned char>(bin[0]), c.stored);
    EXPECT_EQ(bin[1], '\0');
    EXPECT_EQ(static_cast<unsigned char>(asc[0]), c.stored);
    DataFile back;
    int iffmt = -1;
    ASSERT_EQ(df_read(bin, 16384, back, iffmt), DfStatus::ok);
    EXPECT_EQ(back.h.admode(), c.mode);
  }
  pc::pc_finish();
}
