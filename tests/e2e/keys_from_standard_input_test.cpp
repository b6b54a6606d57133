// Headless without TYRAX_KEYS the keys come from standard input, read to its
// end: a script far longer than one read of the pipe arrives whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support.h"

namespace {

TEST(KeysFromStandardInput, TheWholeStreamIsTheScript) {
  support::ScratchDir dir("tyrax-stdin-keys");
  // 100000 line ends (ignored) before the keys: many reads of the pipe.
  std::ofstream(dir.path() / "keys.txt", std::ios::binary) << std::string(100000, '\n') << " mf<Esc>q";
  std::string cmd = "cd '" + dir.path().string() + "' && cat keys.txt | env -i PATH=/usr/bin:/bin ESI=vga " +
                    "TYRAX_UI=headless TYRAX_TRACE=trace.txt SOURCE_DATE_EPOCH=607093200 '" + TYRAX_BIN +
                    "' > out.txt";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << support::slurp(dir.path() / "out.txt");
  support::Trace t = support::Trace::read(dir.path() / "trace.txt");
  EXPECT_EQ(t.count_c("Hit any key to continue..."), 1);
  EXPECT_EQ(t.count_c("key script exhausted"), 0);
  EXPECT_EQ(t.count_g("frequency (kHz)"), 1) << "no Freq_rsp plot";
}

}  // namespace
