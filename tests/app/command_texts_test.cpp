// The command interface's fixed texts and number forms, checked without a screen.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "app/menus.h"
#include "app/reset.h"
#include "state/state.h"
#include "ui/uitext.h"

namespace {

// What a key does in menus kMain .. kImpedance (the menus whose keys only
// choose a command and/or another menu), read from the menu's table; Help the
// reader takes itself. Keys without meaning give false.
struct MenuKey {
  const char* code = nullptr;  // code of the command chosen, or none
  bool prev = false;           // the command becomes the one held before the key
  int menu = 0;                // menu shown next (0: unchanged)
  bool at_once = false;        // return at once: no bell, beam not moved back
};
// Clears act before anything else, so after a false return the caller finds the defaults and
// nothing left from the key tried before.
bool menu_key(int imenu, char key, MenuKey& act) {
  act = MenuKey{};
  if (imenu < kMain || imenu > kImpedance) return false;
  // Menus are numbered from 1 and the table from 0. A null row means the key has no meaning in
  // this menu.
  const MenuRow* r = menu_row(program_menus()[imenu - 1], key, 16384);
  if (!r || r->cmd == Command::help) return false;
  // The code is kept as a bare pointer and later read as a C string, so it must end in a NUL and
  // outlive this call.
  if (r->cmd != Command::none) act.code = command_code(r->cmd).data();
  act.prev = r->held;
  act.menu = r->next;
  act.at_once = r->at_once;
  return true;
}

class UiText : public ::testing::Test {
 protected:
  // The tests write to globals such as nsgnl; starting from a reset state keeps their order from
  // mattering.
  void SetUp() override { reset_program_state(); }
};

// The keys a menu offers are the capitals of its words (the menu's own name
// before the colon and "MISC" are not keys).
std::set<char> offered_keys(int imenu) {
  std::set<char> keys;
  for (int k = 1; k <= 2; ++k) {
    std::string s = menu_text(imenu, k, 16384);
    // In a line without a colon find gives npos, and npos + 1 wraps to 0, so the whole line is
    // searched.
    s = s.substr(s.find(':') + 1);
    for (char c : s)
      if (c >= 'A' && c <= 'Z') keys.insert(static_cast<char>(std::tolower(c)));
  }
  return keys;
}

// Compares both ways: an offered letter without a table row fails, and so does a row whose letter
// is not shown. Only letters are tried here; Escape is checked in SubMenuExits.
TEST_F(UiText, EveryOfferedKeyActsAndNoHiddenKeyDoes) {
  for (int m = 1; m <= 14; ++m) {
    std::set<char> offered = offered_keys(m);
    for (char c = 'a'; c <= 'z'; ++c) {
      MenuKey act;
      bool acts = menu_key(m, c, act);
      // Help is taken by the reader itself in menus 1..6.
      bool expect = offered.count(c) && !(c == 'h' && m <= 6);
      EXPECT_EQ(acts, expect) << "menu " << m << " key " << c;
      if (acts) {
        // A row that is found must do something: choose a command, restore the held one or change
        // the menu.
        EXPECT_TRUE(act.code || act.prev || act.menu) << "menu " << m << " key " << c;
      }
    }
  }
}

TEST_F(UiText, MenuLinesFitTheirFieldAndTheFftLineFollowsTheLargestLength) {
  for (int m = 1; m <= 18; ++m)
    for (int k = 1; k <= 2; ++k) EXPECT_LE(menu_text(m, k, 16384).size(), 75u) << m << "/" << k;
  // These seven lengths form the shortest line. A limit of 8192 or 16384 appends its own entries,
  // while one below 4096 gives an empty line, not a shorter list.
  const std::string base = "FFT LENGTH: A_64 B_128 C_256 D_512 E_1024 F_2048 G_4096";
  EXPECT_EQ(menu_text(17, 1, 4096), base);
  EXPECT_EQ(menu_text(17, 1, 8192), base + " H_8192");
  EXPECT_EQ(menu_text(17, 1, 16384), base + " H_8192 I_16384");
  EXPECT_EQ(menu_text(17, 1, 2048), "");
  EXPECT_EQ(menu_name(12, 16384), "GROUP DELAY");
  EXPECT_EQ(menu_name(7, 16384), "PHASE");
}

// Key 27 is Escape. An exit either restores the held command (prev) or names one itself, as menu
// 12 does with "gd"; the two are compared separately from the menu that follows.
TEST_F(UiText, SubMenuExits) {
  struct Case {
    int menu;
    char key;
    const char* code;  // nullptr: none
    bool prev;
    int next;
    bool at_once;
  } cases[] = {
      {7, 27, nullptr, true, 3, false},  {7, 'x', nullptr, true, 3, false},  {8, 'x', nullptr, true, 3, false},
      {9, 27, nullptr, true, 8, false},  {10, 'x', nullptr, true, 8, false}, {10, 'k', "sa", false, 8, false},
      {11, 27, nullptr, true, 3, true},  {11, 'x', nullptr, true, 3, true},  {12, 27, "gd", false, 3, false},
      {13, 'x', "di", false, 2, false},  {14, 'x', nullptr, true, 3, false}, {3, 'e', "ph", false, 7, false},
      {3, 'u', "ts", false, 8, false},   {8, 'n', "en", false, 11, false},   {1, 'q', "qu", false, 0, false},
  };
  for (const Case& c : cases) {
    MenuKey act;
    ASSERT_TRUE(menu_key(c.menu, c.key, act)) << c.menu << " " << int(c.key);
    // A null code is turned into "" first, since a std::string must not be built from a null
    // pointer; this also compares the characters and not the addresses.
    EXPECT_EQ(act.code ? std::string(act.code) : "", c.code ? std::string(c.code) : "") << c.menu << " " << c.key;
    EXPECT_EQ(act.prev, c.prev) << c.menu << " " << int(c.key);
    EXPECT_EQ(act.menu, c.next) << c.menu << " " << int(c.key);
    EXPECT_EQ(act.at_once, c.at_once) << c.menu << " " << int(c.key);
  }
  MenuKey act;
  EXPECT_FALSE(menu_key(14, 27, act));  // Escape in IMPEDANCE is not an exit of its own
  EXPECT_FALSE(menu_key(1, 27, act));
}

TEST_F(UiText, HelpPages) {
  const size_t lines[6] = {8, 7, 8, 8, 14, 7};
  for (int m = 1; m <= 6; ++m) {
    std::vector<std::string> p = help_page(m, 16384);
    // A wrong count ends the test here, which keeps the fixed indexes below in range: [6] is the
    // last of menu 6's 7 lines.
    ASSERT_EQ(p.size(), lines[m - 1]) << m;
    // The descriptions stand in one column after the command words.
    std::size_t col = std::string::npos;
    for (const std::string& s : p) {
      EXPECT_TRUE(s.empty() || s.back() != ' ' || s == " ") << s;
      std::size_t d = s.find(" - ");
      if (d == std::string::npos) continue;
      // The first line with a " - " sets the column for the rest of its page; lines without one,
      // such as titles, are passed over.
      if (col == std::string::npos) col = d;
      EXPECT_EQ(d, col) << "menu " << m << ": " << s;
    }
  }
  EXPECT_EQ(help_page(1, 16384)[1], " ");
  EXPECT_EQ(help_page(3, 16384)[0], "Data Processing");
  EXPECT_EQ(help_page(5, 16384)[5], "              (64,128,256,512,1024,2048,4096,8192,16384)");
  EXPECT_EQ(help_page(5, 8192)[5], "              (64,128,256,512,1024,2048,4096,8192)");
  EXPECT_EQ(help_page(6, 16384)[6], " dOs      - escape to dos; \"exit\" to return to Tyrax");
  EXPECT_TRUE(help_page(7, 16384).empty());
}

TEST_F(UiText, HeaderLines) {
  nsgnl.volt = 5.0f;
  nsgnl.iadflag = 1;
  nsgnl.nfft = 512;
  nsgnl.navg = 20;
  nsgnl.tcor = 0.0f;
  globals.inoise = 1;
  EXPECT_EQ(head_line1(), " voltage: 5.00    ; a/d mode: A mono; FFT length:   512");
  EXPECT_EQ(head_line2(), " averages:    20; delay:  0.00     ms; noise type: Chirp          ");
  nsgnl.volt = 10.0f;
  nsgnl.nfft = 16384;
  nsgnl.iadflag = 4;
  EXPECT_EQ(head_line1(), " voltage: 10.0    ; a/d mode: A/B   ; FFT length: 16384");
  nsgnl.volt = 1.0e-4f;
  // The voltage field is the nine columns after the colon. 5.0 leaves blanks at its end, while
  // 1.0e-4 takes the exponent form and fills all nine.
  EXPECT_EQ(head_line1().substr(9, 9), "0.100E-03");
  nsgnl.navg = 1000;
  nsgnl.tcor = 1.25f;
  globals.inoise = 2;
  EXPECT_EQ(head_line2(), " averages:  1000; delay:  1.25     ms; noise type: Impulse        ");
  EXPECT_EQ(head_line1().size(), 55u);
  EXPECT_EQ(head_line2().size(), 66u);
}

TEST_F(UiText, EntryDefaults) {
  // Expected strings printed by gfortran with F10.2 / 1PG10.3.
  struct Case {
    float x;
    const char* shown;
  } cases[] = {{0.1f, "[ 0.100    ]"},      {0.10001f, "[      0.10]"}, {10000.0f, "[  10000.00]"},
               {10000.01f, "[ 1.000E+04]"}, {0.0f, "[  0.00    ]"},   {-5.0f, "[     -5.00]"},
               {1000.0f, "[   1000.00]"},   {-0.05f, "[-5.000E-02]"}, {20000.0f, "[ 2.000E+04]"},
               {1.0e-4f, "[ 1.000E-04]"}};
  // Magnitudes above 0.1 and up to 10000 show in the F form, the others in the G form. The cases
  // stand on both sides of each bound: 0.1 gives "0.100" but 0.10001 gives "0.10", and 10000.01
  // already turns to "1.000E+04".
  for (const Case& c : cases) EXPECT_EQ(newx_default(c.x), c.shown) << c.x;
  // Integers stand right-justified in eight columns.
  EXPECT_EQ(newi_default(512), "[     512]");
  EXPECT_EQ(newi_default(-32768), "[  -32768]");
}

TEST_F(UiText, ReadingNumbers) {
  struct R {
    const char* text;
    bool ok;
    float v;
  } reals[] = {{"1e3", true, 1000.0f},     {"--", false, 0},       {"1.5+3", true, 1500.0f},
               {"1E-3", true, 0.001f},     {"-.5", true, -0.5f},   {"5.", true, 5.0f},
               {" 5 . 2 ", true, 5.2f},    {"e5", false, 0},       {".", false, 0},
               {"+", false, 0},            {"1e", false, 0},       {"1.2.3", false, 0},
               {"1-", false, 0},           {"1e3.5", false, 0},    {"3.4e38", true, 3.4e38f},
               {"1e39", false, 0},         {"-1e39", false, 0},    {"  500.00    ", true, 500.0f},
               {" 0.10000E-03", true, 1.0e-4f}, {"", false, 0}};
  // Blanks are skipped even inside a number, and a sign alone may start the exponent: "1.5+3" is
  // 1.5e3, or 1500. A value too large for a float, such as 1e39, is refused and does not become
  // infinity.
  for (const R& r : reals) {
    // No case reads as -99, so finding it afterwards proves that a refused text left the target
    // untouched.
    float x = -99.0f;
    EXPECT_EQ(read_real(r.text, x), r.ok) << r.text;
    if (r.ok) EXPECT_FLOAT_EQ(x, r.v) << r.text;
    else EXPECT_EQ(x, -99.0f) << r.text;
  }
  struct I {
    const char* text;
    bool ok;
    int v;
  } ints[] = {{"32767", true, 32767},   {"32768", false, 0}, {"-32768", true, -32768}, {"99999999", false, 0},
              {"     -12", true, -12}, {"1 2", true, 12},   {"", false, 0},          {"-", false, 0},
              {"1.0", false, 0}};
  // The accepted range is that of 16 bits, -32768 to 32767, and a decimal point is refused even in
  // "1.0". The starting 7 must survive a refusal.
  for (const I& c : ints) {
    std::int16_t i = 7;
    EXPECT_EQ(read_int(c.text, i), c.ok) << c.text;
    EXPECT_EQ(i, c.ok ? c.v : 7) << c.text;
  }
}

TEST_F(UiText, FileNameFromTheClock) {
  // The name is hour, minute, second and month, then a dot, the day and the last digit of the
  // year: 14 35 07 03 . 21 9. Hundredths are cut off, not rounded, so 59.99 seconds in the next
  // case stays 59.
  EXPECT_EQ(filenm_text("03/21/89", "14:35:07.12"), "14350703.219");
  EXPECT_EQ(filenm_text("12/01/07", "00:00:59.99"), "00005912.017");
}

}  // namespace
