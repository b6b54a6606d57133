// The window holds the pointer while a crosshair is up (the cross follows
// the mouse's own motion) and lets it go however the crosshair ends: the
// readout's Enter, the editor's markers and eXits, Escape, a break unwinding
// out of the editor, the key script running out. Headless the holds are only
// counted, which is what these cases read.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "app/screen_fixture.h"
#include "pc/mouse.h"
#include "ui/ui.h"
#include "views/crosshair.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

class PointerCapture : public UiScreen {};

TEST_F(PointerCapture, HeldForTheCrosshairsLifetime) {
  start("");
  EXPECT_EQ(pc::mouse_captured(), 0);
  {
    Crosshair cross = crosshair_in_window(cross_readout(1), false);
    EXPECT_EQ(pc::mouse_captured(), 1);
    Crosshair moved = std::move(cross);
    EXPECT_EQ(pc::mouse_captured(), 1) << "a moved crosshair holds once";
  }
  EXPECT_EQ(pc::mouse_captured(), 0);
  EXPECT_EQ(pc::mouse_captures_taken(), 1);
}

// Random responses of a 512-point mono record, for the time view's editor.
void fill_record() {
  nsgnl.nfft = 512;
  nsgnl.iadflag = 1;
  nsgnl.fscal = 0.37f;
  tyxdt();
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (float& v : sigbuf.store) v = u(g);
}

enum class Way { ends, breaks, runs_out };

// With a mouse, the menu's button query and the start-up's any-key take a
// click or a move that comes right after a key: <Idle 2> keeps them for the
// crosshair.
struct ExitCase {
  const char* what;
  bool editor;  // the time view's editor, else the cursor readout
  bool mouse;   // a mouse driver present
  const char* keys;
  Way way;
};

TEST_F(PointerCapture, LetGoEveryWayOut) {
  const ExitCase cases[] = {
      {"readout: Enter", false, false, "<Right><Enter>", Way::ends},
      {"readout: a click", false, true, "<Idle 2><Move 5 3><LClick>x", Way::ends},
      {"readout: Escape, then Enter", false, false, "<Esc><Enter>", Way::ends},
      {"readout: the script runs out", false, true, "<Move 5 3>", Way::runs_out},
      {"editor: two markers, eXit_no_save", true, false, "e  xx", Way::ends},
      {"editor: Enter before any marker", true, false, "e<Enter>x", Way::ends},
      {"editor: markers by the mouse", true, true, "e<Idle 2><LClick><Move 4 0><LClick>xx", Way::ends},
      {"editor: Escape, then the right button", true, true, "e<Esc><RClick>x", Way::ends},
      {"editor: Ctrl-C", true, false, "e <C-c>", Way::breaks},
      {"editor: Ctrl-C with a mouse", true, true, "e<Move 2 0><C-c>", Way::breaks},
      {"editor: Break between markers", true, false, "e <Break>", Way::breaks},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool broke = false, ran_out = false;
    try {
      if (c.editor) {
        start(std::string("q") + c.keys, c.mouse);
        TYXCHR();
        fill_record();
        flags.lmouse = c.mouse;
        cmdst.cmd = command_of("ti");
        cmdst.imenu = kTime;
        TYXTI(cmdst.cmd);
      } else {
        start(c.keys, c.mouse);
        TYXCUR();
      }
    } catch (const BreakRestart&) {
      broke = true;
    } catch (const ProgramEnd& e) {
      ran_out = e.status == 3;
    }
    EXPECT_EQ(broke, c.way == Way::breaks);
    EXPECT_EQ(ran_out, c.way == Way::runs_out);
    EXPECT_GE(pc::mouse_captures_taken(), 1) << "the crosshair never held the pointer";
    EXPECT_EQ(pc::mouse_captured(), 0) << "the pointer is still held";
  }
}

}  // namespace
