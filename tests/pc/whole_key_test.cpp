// One whole key: an extended key is taken with its scan code, so the scan
// code never reaches the next reader as a letter ('H' is 72, the Up key's).
#include <gtest/gtest.h>

#include "common/program_end.h"
#include "pc/keyboard.h"
#include "pc/session.h"

TEST(Keyboard, WholeKeyTakesAnExtendedKeyWithItsScanCode) {
  pc::SessionConfig cfg;
  cfg.script = "<Up>a<F10><Enter><Esc>";
  pc::pc_start_with(cfg);
  const int want[] = {pc::kExtendedKey + pc::kScanUp, 'a', pc::kExtendedKey + pc::kScanF10, pc::kKeyEnter,
                      pc::kKeyEsc};
  for (int w : want) EXPECT_EQ(pc::read_whole_key(), w);
  EXPECT_THROW(pc::read_whole_key(), ProgramEnd);  // nothing left over
  pc::pc_finish();
}
