// A view's own menu: the codes it is handed, the sub-menus reached through
// it, and where the bar is left when it ends.
#include <string>

#include "app/screen_fixture.h"
#include "app/menus.h"
#include "ui/ui.h"

namespace {

struct SubmenuCase {
  const char* what;
  Menu menu;            // the view's menu
  const char* keys;     // after the "q" that the reader's first call takes in MAIN
  const char* handled;  // "menu:code" of every code handed over, in order
  const char* cmd;      // code left in cmdst.cmd
  int menu_after;
};

class Submenu : public UiScreen, public ::testing::WithParamInterface<SubmenuCase> {};

// A view in the manner of the time view: Water_fall, eNvelope and Edit open
// their own menus inside it; liNear, loG, plot_Lim, Db, Repeat, Keep_edit and
// Re_edit are its own codes; any other code ends it.
TEST_P(Submenu, HandsOverCodesUntilExit) {
  const SubmenuCase& c = GetParam();
  start(std::string("q") + c.keys);
  TYXCHR();
  std::string handled;
  std::function<bool(Command)> handle = [&](Command c) {
    const Text<2> cmd(command_code(c));
    EXPECT_EQ(cmd.view(), command_code(cmdst.cmd));
    handled += std::to_string(cmdst.imenu) + ":" + cmd.trimmed() + " ";
    if (cmd == "wf") run_submenu(kWaterfall, handle);
    else if (cmd == "en") run_submenu(kEnvelope, handle);
    else if (cmd == "ed") run_submenu(kEdit, handle);
    else if (!(cmd == "ln" || cmd == "lg" || cmd == "pl" || cmd == "db" || cmd == "rp" || cmd == "sa" ||
               cmd == "re" || cmd == "mp"))
      return false;
    return true;
  };
  run_submenu(c.menu, handle);
  EXPECT_EQ(handled, c.handled) << c.what;
  EXPECT_EQ(command_code(cmdst.cmd), std::string(c.cmd)) << c.what;
  EXPECT_EQ(cmdst.imenu, c.menu_after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Views, Submenu,
    ::testing::Values(
        SubmenuCase{"phase: own codes, then eXit keeps the last code", kPhase, "gnlx", "7:lg 7:ln 7:pl ", "pl",
                    kProcess},
        SubmenuCase{"phase: Escape leaves like eXit", kPhase, "m<Esc>", "7:mp ", "mp", kProcess},
        SubmenuCase{"time: waterfall inside, each eXit one level", kTime, "wrxlx", "9:wf 9:rp 8:pl ", "pl",
                    kProcess},
        SubmenuCase{"time: keep_edit returns to time", kTime, "erkx", "10:ed 10:re 8:sa ", "sa", kProcess},
        SubmenuCase{"time: envelope's eXit ends the time view too", kTime, "ndx", "11:en 11:db ", "db",
                    kProcess},
        SubmenuCase{"group delay: eXit chooses gd", kGroupDelay, "lx", "12:pl ", "gd", kProcess},
        SubmenuCase{"distortion: eXit to measure", kDistortion, "x", "", "di", kMeasure},
        SubmenuCase{"impedance: Escape is MAIN, another code ends the view", kImpedance, "n<Esc>mf",
                    "14:ln 2:fr ", "fr", kMeasure}),
    [](const ::testing::TestParamInfo<SubmenuCase>& i) { return "case" + std::to_string(i.index); });

TEST(SubmenuExit, EveryViewMenuLeadsBack) {
  const int want[][2] = {{kPhase, kProcess},       {kTime, kProcess},       {kWaterfall, kTime},
                         {kEdit, kTime},           {kEnvelope, kProcess},   {kGroupDelay, kProcess},
                         {kDistortion, kMeasure},  {kImpedance, kProcess}};
  for (const auto& w : want) EXPECT_EQ(submenu_exit(w[0]), w[1]) << w[0];
  for (int m : {int{kMain}, int{kDiskIo}, int{kNoiseType}, int{kGrid}, 0, 19}) EXPECT_EQ(submenu_exit(m), 0) << m;
}

}  // namespace
