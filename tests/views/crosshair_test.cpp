// The crosshair's inputs and what they do under the cursor readout's policy
// and the editor's: the event, its move and the step afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pc/keyboard.h"
#include "views/crosshair.h"

namespace {

constexpr int kIxpix = 26, kIypix = 35;  // screen units per pixel of a 640 x 480 display

CrossInput key(int k) { return {.key = k}; }
CrossInput ext(int scan) { return {.key = pc::kExtendedKey + scan}; }
CrossInput buttons(int nleft, int nright) { return {.nleft = nleft, .nright = nright}; }
CrossInput motion(int mdx, int mdy) { return {.mdx = mdx, .mdy = mdy}; }

struct Case {
  const char* what;
  CrossInput in;
  int isize;  // the step before
  CrossKind kind;
  int dx, dy;
  int isize_after;
};

void check(const CrossPolicy& p, const Case& c) {
  SCOPED_TRACE(c.what);
  std::int16_t isize = static_cast<std::int16_t>(c.isize);
  const CrossEvent e = cross_event(p, c.in, kIxpix, kIypix, isize);
  EXPECT_EQ(e.kind, c.kind);
  EXPECT_EQ(e.dx, c.dx);
  EXPECT_EQ(e.dy, c.dy);
  EXPECT_EQ(isize, c.isize_after);
}

using K = CrossKind;

// The readout: the eight keypad directions by the step, "+"/"-" by two
// pixels down to one, any button or Enter ends it, Space does nothing.
TEST(Crosshair, ReadoutPolicy) {
  const Case cases[] = {
      {"Enter", key(pc::kKeyEnter), 100, K::exit, 0, 0, 100},
      {"Space", key(' '), 100, K::none, 0, 0, 100},
      {"a letter", key('x'), 100, K::none, 0, 0, 100},
      {"F1", ext(pc::kScanF1), 100, K::none, 0, 0, 100},
      {"left button", buttons(1, 0), 100, K::exit, 0, 0, 100},
      {"right button", buttons(0, 2), 100, K::exit, 0, 0, 100},
      {"both buttons", buttons(1, 1), 100, K::exit, 0, 0, 100},
      {"Right", ext(pc::kScanRight), 100, K::move, 100, 0, 100},
      {"Left", ext(pc::kScanLeft), 100, K::move, -100, 0, 100},
      {"Up", ext(pc::kScanUp), 100, K::move, 0, -100, 100},
      {"Down", ext(pc::kScanDown), 100, K::move, 0, 100, 100},
      {"Home", ext(pc::kScanHome), 100, K::move, -100, -100, 100},
      {"PgUp", ext(pc::kScanPgUp), 100, K::move, 100, -100, 100},
      {"End", ext(pc::kScanEnd), 100, K::move, -100, 100, 100},
      {"PgDn", ext(pc::kScanPgDn), 100, K::move, 100, 100, 100},
      {"+", key('+'), 100, K::none, 0, 0, 152},
      {"+ at the screen's end", key('+'), 16380, K::none, 0, 0, 16383},
      {"-", key('-'), 100, K::none, 0, 0, 48},
      {"- to one pixel", key('-'), 40, K::none, 0, 0, 26},
      {"mouse motion", motion(3, -2), 100, K::move, 78, -70, 100},
      {"no motion", motion(0, 0), 100, K::none, 0, 0, 100},
  };
  for (const Case& c : cases) check(cross_readout(kIxpix), c);
}

// The editor: Space and the left button mark, the right button and Enter
// end, only Left and Right move, "+"/"-" by two screen units down to one.
TEST(Crosshair, EditorPolicy) {
  const Case cases[] = {
      {"Enter", key(pc::kKeyEnter), 100, K::exit, 0, 0, 100},
      {"Space", key(' '), 100, K::mark, 0, 0, 100},
      {"a letter", key('x'), 100, K::none, 0, 0, 100},
      {"left button", buttons(1, 0), 100, K::mark, 0, 0, 100},
      {"right button", buttons(0, 1), 100, K::exit, 0, 0, 100},
      {"left before right", buttons(2, 1), 100, K::mark, 0, 0, 100},
      {"Right", ext(pc::kScanRight), 100, K::move, 100, 0, 100},
      {"Left", ext(pc::kScanLeft), 100, K::move, -100, 0, 100},
      {"Up", ext(pc::kScanUp), 100, K::none, 0, 0, 100},
      {"Down", ext(pc::kScanDown), 100, K::none, 0, 0, 100},
      {"Home", ext(pc::kScanHome), 100, K::none, 0, 0, 100},
      {"PgDn", ext(pc::kScanPgDn), 100, K::none, 0, 0, 100},
      {"+", key('+'), 100, K::none, 0, 0, 102},
      {"+ at the screen's end", key('+'), 16382, K::none, 0, 0, 16383},
      {"-", key('-'), 100, K::none, 0, 0, 98},
      {"- to one unit", key('-'), 2, K::none, 0, 0, 1},
      {"- at one unit", key('-'), 1, K::none, 0, 0, 1},
      {"Right with no step", ext(pc::kScanRight), 0, K::none, 0, 0, 0},
      {"mouse motion", motion(3, -2), 100, K::move, 78, -70, 100},
  };
  for (const Case& c : cases) check(cross_editor(), c);
}

}  // namespace
