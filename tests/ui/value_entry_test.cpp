// Value entry driven by key scripts: typed values, Backspace, Escape, the
// retry after an invalid number, the 70-position limit, and the macro
// records written and read back.
#include <cstdio>
#include <string>

#include "app/screen_fixture.h"
#include "pc/video.h"
#include "plot/text.h"
#include "ui/ui.h"

namespace {

// Each row runs a fresh key script against a default of 1000.0. Letters and cursor keys leave
// nothing in the number ("4<Up>2" reads 42), ten characters are read of a longer entry
// (123456789012 gives 1234567890), and a field emptied by Backspace counts as a bare Enter, so the
// default stays.
TEST_F(UiScreen, RealEntry) {
  struct Case {
    const char* keys;
    // 1 when the entry is accepted, a kept default included; 0 when Escape drops it.
    int iflag;
    float x;  // from 1000.0
    // 2 where the first number is refused: "--" holds no digits, and 1e39 is beyond the largest
    // float, about 3.4e38.
    int asked;  // times the question was shown
  } cases[] = {
      {"<Enter>", 1, 1000.0f, 1},          {"<Esc>", 0, 1000.0f, 1},
      {"1e3<Enter>", 1, 1000.0f, 1},       {"--<Enter>2<Enter>", 1, 2.0f, 2},
      {"12<BS>3<Enter>", 1, 13.0f, 1},     {"1<BS><BS><Enter>", 1, 1000.0f, 1},
      {"123456789012<Enter>", 1, 1234567890.0f, 1},
      {"1e39<Enter>-7.5<Enter>", 1, -7.5f, 2},  {"ab 7<Enter>", 1, 7.0f, 1},
      {"4<Up>2<Enter>", 1, 42.0f, 1},      {"5<Esc>", 0, 1000.0f, 1},
      // 69 characters end the entry without Enter; the first 10 are read.
      {"111111111111111111111111111111111111111111111111111111111111111111111", 1, 1111111111.0f, 1},
  };
  for (const Case& c : cases) {
    start(c.keys);
    TYXPROMPT();
    // Neither of the two results, so a return that leaves the flag unset fails the check.
    int iflag = -1;
    float x = 1000.0f;
    NEWX(iflag, " Enter a value ", x);
    EXPECT_EQ(iflag, c.iflag) << c.keys;
    EXPECT_FLOAT_EQ(x, c.x) << c.keys;
    EXPECT_EQ(count_g(" Enter a value"), c.asked) << c.keys;
    // A retry offers the old default again, not the refused number.
    EXPECT_EQ(count_g("[   1000.00]"), c.asked) << c.keys;
  }
}

// Sign and point are dropped from the digits, so "-5" gives 5 and "1.5" gives 15. 40000 does not
// fit the 16-bit target, whose largest value is 32767, so the entry is taken again and the 7
// counts.
TEST_F(UiScreen, IntegerEntry) {
  struct Case {
    const char* keys;
    int iflag;
    int i;  // from 20
  } cases[] = {{"<Enter>", 1, 20},         {"-5<Enter>", 1, 5},  {"40000<Enter>7<Enter>", 1, 7},
               {"<Esc>", 0, 20},           {"32767<Enter>", 1, 32767}, {"1.5<Enter>", 1, 15}};
  for (const Case& c : cases) {
    start(c.keys);
    int iflag = -1;
    std::int16_t i = 20;
    NEWI(iflag, " Enter number of averages ", i);
    EXPECT_EQ(iflag, c.iflag) << c.keys;
    EXPECT_EQ(i, c.i) << c.keys;
  }
  // This sees the last row's prompt alone: start() begins a new trace, otherwise the six rows
  // would add up.
  EXPECT_EQ(count_g("[      20]"), 1);
}

// Typing replaces the old text instead of extending it, and Escape brings "old" back even after
// typing. Enter on a field emptied by Backspace stores the empty text, where a number entry would
// keep its default.
TEST_F(UiScreen, TextEntry) {
  struct Case {
    const char* keys;
    int iflag;
    const char* text;  // from "old"
  } cases[] = {{"<Enter>", 1, "old"},    {"new<Enter>", 1, "new"},   {"<BS><Enter>", 1, ""},
               {"ab<Esc>", 0, "old"},    {"ab<BS>c<Enter>", 1, "ac"}, {"<Esc>", 0, "old"},
               {"a b<Enter>", 1, "a b"}, {"<Left>x<Enter>", 1, "x"},
               // A full text ends the entry.
               {"0123456789", 1, "0123456789"}};
  for (const Case& c : cases) {
    start(c.keys);
    int iflag = -1;
    Text<10> t("old");
    NEWST(iflag, "label: ", t);
    EXPECT_EQ(iflag, c.iflag) << c.keys;
    EXPECT_EQ(t.trimmed(), c.text) << c.keys;
  }
  // The field starts after the whole prompt, its blank included.
  start("ab<Enter>");
  int iflag;
  Text<10> t("old");
  NEWST(iflag, "label: ", t);
  // "label: " fills cells 0 to 6, so the default stands at cell 7; the typed "a" takes that cell
  // and "b" the next one.
  EXPECT_TRUE(traced("G " + std::to_string(7 * chw_) + " " + std::to_string(gterm.iycur) + " old"));
  EXPECT_TRUE(traced("G " + std::to_string(8 * chw_) + " " + std::to_string(gterm.iycur) + " b"));
}

TEST_F(UiScreen, YesNo) {
  const std::pair<const char*, bool> cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"N", false},
                                                {"<Enter>", false}, {"<Esc>", false}, {"<Down>", false}};
  for (const auto& [keys, yes] : cases) {
    start(keys);
    // Starting from the opposite answer proves that NEWL writes its result for each key: Enter and
    // Escape mean no, not "keep the value".
    bool answer = !yes;
    NEWL(answer, "Do you wish to change the color map?");
    EXPECT_EQ(answer, yes) << keys;
  }
  // The last row came in with answer true, yet the prompt offers n: the default shown does not
  // follow the variable.
  EXPECT_EQ(count_g(" (y,n)[ n]"), 1);
}

TEST_F(UiScreen, EntriesAreRecorded) {
  start("500<Enter><Esc>12<Enter>ab<Enter><Esc>");
  ASSERT_TRUE(mac_open_write("rec.mac"));
  macst.lmacrec = true;
  int iflag;
  float x = 1.0f;
  std::int16_t i = 3;
  Text<5> t("zz");
  NEWX(iflag, "x", x);
  NEWX(iflag, "x", x);
  NEWI(iflag, "i", i);
  NEWST(iflag, "s", t);
  NEWST(iflag, "s", t);
  ASSERT_TRUE(mac_close());
  // Values stand in fixed fields: 12 characters for a real, 8 for an integer, the text's full
  // length of 5 for a string. Escape leaves "#e" without a value, whichever editor it ended.
  EXPECT_EQ(read_file("rec.mac"), "#r  500.00    \r\n#e\r\n#i      12\r\n#sab   \r\n#e\r\n");

  // Played back, the same entries need no key.
  start("");
  play(read_file("rec.mac"));
  // Reset, so that the values checked below can come from the records alone.
  x = 1.0f;
  i = 3;
  t = "zz";
  NEWX(iflag, "x", x);
  EXPECT_EQ(iflag, 1);
  EXPECT_FLOAT_EQ(x, 500.0f);
  NEWX(iflag, "x", x);
  EXPECT_EQ(iflag, 0);
  NEWI(iflag, "i", i);
  EXPECT_EQ(i, 12);
  NEWST(iflag, "s", t);
  EXPECT_EQ(t.view(), "ab   ");
  NEWST(iflag, "s", t);
  EXPECT_EQ(iflag, 0);
  // Using up the last record does not stop the macro; an entry that finds no record does, as the
  // empty files in the next test show.
  EXPECT_TRUE(macst.lmacrun);
}

// Each editor names a foreign record in its own words and ends the macro. A " menu:" line is
// skipped on the way to the next record, but other stray text such as "comment" is a read error,
// as is a value out of range.
TEST_F(UiScreen, PlaybackErrorsEndTheMacro) {
  struct Case {
    char editor;  // r, i, s
    const char* file;
    const char* message;
  } cases[] = {
      {'r', ".m\r\n", " ERROR: unexpected command line. Macro disabled."},
      {'r', "#i       5\r\n", " ERROR: unexpected integer input. Macro disabled."},
      {'r', "#sabc\r\n", " ERROR: unexpected string input. Macro disabled."},
      {'r', "", " ERROR: while attempting to read real. Macro disabled."},
      {'r', "#r  nonsense\r\n", " ERROR: while attempting to read real. Macro disabled."},
      {'r', "#r 1.0E+39\r\n", " ERROR: while attempting to read real. Macro disabled."},
      {'i', "#r  500.00\r\n", " ERROR: unexpected real input. Macro disabled."},
      {'i', "#s\r\n", " ERROR: unexpected string input. Macro disabled."},
      {'i', " menu: MAIN\r\n.m\r\n", " ERROR: unexpected command line. Macro disabled."},
      {'i', "comment\r\n", " ERROR: while attempting to read integer. Macro disabled."},
      {'i', "#i   40000\r\n", " ERROR: while attempting to read integer. Macro disabled."},
      {'s', "#i       5\r\n", " ERROR: unexpected integer value. Macro disabled."},
      {'s', "#r  500.00\r\n", " ERROR: unexpected real value. Macro disabled."},
      {'s', ".x\r\n", " ERROR: unexpected command line. Macro disabled."},
      {'s', "", " ERROR: while attempting to read string. Macro disabled."},
  };
  for (const Case& c : cases) {
    // The script holds no Enter, so a typed entry cannot stand in for the failed record: the
    // editor has to return by itself.
    start(".");
    play(c.file);
    int iflag = -1;
    float x = 2.0f;
    std::int16_t i = 2;
    Text<4> t("two");
    if (c.editor == 'r') NEWX(iflag, "x", x);
    if (c.editor == 'i') NEWI(iflag, "i", i);
    if (c.editor == 's') NEWST(iflag, "s", t);
    EXPECT_EQ(iflag, 0) << c.file;
    EXPECT_EQ(count_g(c.message), 1) << c.editor << " " << c.file;
    EXPECT_FALSE(macst.lmacrun) << c.file;
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(t.view(), "two ");
  }
}

TEST_F(UiScreen, FileNameFromTheClock) {
  setenv("SOURCE_DATE_EPOCH", "606486907", 1);  // 1989-03-21 12:35:07 UTC
  start("");
  Text<20> name;
  FILENM(name);
  // Hour, minute, second and month make the name, day and last digit of the year the extension: 12
  // 35 07 03, then 21 9. A NUL follows as the 13th character.
  EXPECT_EQ(std::string(name.c, 13), std::string("12350703.219") + '\0');
  EXPECT_EQ(name.sub(14, 20), "       ");
  char shortname[8];
  // Eight characters fill the array and leave no room for a NUL, hence the explicit length in the
  // check below.
  FILENM(shortname, 8);
  // The variable belongs to the whole process and would fix the clock for later tests.
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(std::string(shortname, 8), "12350703");
}

int bells(const std::string& out) {
  int n = 0;
  for (char c : out) n += c == '\a';
  return n;
}

}  // namespace

namespace {

std::string at(int x, int y, const std::string& text) {
  return "G " + std::to_string(x) + " " + std::to_string(y) + " " + text;
}

TEST_F(UiScreen, PromptDefaultAndTypedTextFollowEachOther) {
  // " Enter a value " (15 cells, its last blank kept), "[   1000.00]" (12),
  // then the typed characters one cell each.
  start("12<BS>5<Enter>");
  TYXPROMPT();
  const int y = mbar.iymb1;
  int iflag;
  float x = 1000.0f;
  NEWX(iflag, " Enter a value ", x);
  EXPECT_FLOAT_EQ(x, 15.0f);
  EXPECT_TRUE(traced(at(mbar.ixmb, y, " Enter a value")));
  EXPECT_TRUE(traced(at(15 * chw_, y, "[   1000.00]")));
  EXPECT_TRUE(traced(at(27 * chw_, y, "1")));
  EXPECT_TRUE(traced(at(28 * chw_, y, "2")));
  EXPECT_TRUE(traced(at(28 * chw_, y, "5")));  // over the erased "2"
  // After the entry the beam is back at the start of the menu line.
  EXPECT_EQ(gterm.ixcur, mbar.ixmb);
  EXPECT_EQ(gterm.iycur, y);

  start("7<Enter>");
  TYXPROMPT();
  std::int16_t i = 20;
  NEWI(iflag, "n ", i);
  EXPECT_TRUE(traced(at(2 * chw_, y, "[      20]")));
  EXPECT_TRUE(traced(at(12 * chw_, y, "7")));

  start("y");
  TYXPROMPT();
  bool yes = false;
  NEWL(yes, "Go on?");
  EXPECT_TRUE(yes);
  EXPECT_TRUE(traced(at(6 * chw_, y, " (y,n)[ n]")));
}

TEST_F(UiScreen, MessageAndAcknowledgementStandOnTheTwoMenuLines) {
  start("x");
  ERASE();  // only the two menu lines on the screen
  TYXANYKEY(" ERROR: something. ");
  EXPECT_TRUE(traced(at(mbar.ixmb, mbar.iymb1, " ERROR: something.")));
  EXPECT_TRUE(traced(at(mbar.ixmb, mbar.iymb2, " Hit any key to continue.")));
  int ink = 0;
  for (auto c : pc::video.fb) ink += c != 0;
  EXPECT_EQ(ink, 0);  // both lines erased after the key
}

TEST_F(UiScreen, BackspaceAsTheFirstKeyOfATextRings) {
  start("<BS><Enter>");
  int iflag;
  Text<8> t("label");
  ::testing::internal::CaptureStdout();
  NEWST(iflag, "Label: ", t);
  // Reading the captured output also ends the capture, so stdout is restored here.
  EXPECT_EQ(bells(::testing::internal::GetCapturedStdout()), 1);
  EXPECT_EQ(iflag, 1);
  EXPECT_EQ(t.view(), "        ");
}

// Ink in the character cells [c0, c1) of the text line whose beam is at iy:
// the rows a text drawn there clears.
int ink_in_cells(int iy, int c0, int c1) {
  int ixs, iys, ix0, ix1, iy0, iy1, chw, chh;
  SEESCL(ixs, iys);
  SEESCN(ix0, ix1, iy0, iy1);
  CSIZE(chw, chh);
  // Screen units grow upwards and pixel rows downwards, hence the subtraction from iy1.
  const int wp = chw / ixs, hp = chh / iys, bottom = (iy1 - iy) / iys + 1;
  int n = 0;
  // Three quarters of the cell height, ending at bottom: with hp = 16 these are 12 rows, bottom -
  // 11 to bottom.
  for (int py = bottom - (hp - hp / 4) + 1; py <= bottom; ++py)
    for (int px = c0 * wp; px < c1 * wp; ++px) n += pc::get_pixel(px, py) != 0;
  return n;
}

TEST_F(UiScreen, FieldsOfBlanksEraseExactlyTheirCells) {
  start("");
  // The third header line with every mode off: 41 cells erased, no more.
  MOVABS(0, txtpos.iyline3);
  // More than the 41 cells to be erased, so the X left in cell 41 shows where erasing stops.
  RPLTXT(std::string(50, 'X'));
  TYXHEAD();
  EXPECT_EQ(ink_in_cells(txtpos.iyline3, 0, 41), 0);
  EXPECT_GT(ink_in_cells(txtpos.iyline3, 41, 42), 0);

  // An all-blank label erases the 64 cells of the label area only.
  TWINDO(0, 15000, 2000, 12000);
  const int y = 12000 + chh_ / 4;
  MOVABS(0, y);
  RPLTXT(std::string(70, 'X'));
  // The label is shorter than the area: 40 blanks must still clear all 64 cells.
  HEADER(std::string(40, ' '));
  EXPECT_EQ(ink_in_cells(y, 0, 64), 0);
  EXPECT_GT(ink_in_cells(y, 64, 65), 0);

  // The busy notice removed: 44 cells of the first menu line.
  start("");
  WAIT_PLS();
  // Without ink here first, the check after the removal would pass on an empty line.
  EXPECT_GT(ink_in_cells(mbar.iymb1, 0, 15), 0);
  UNWAIT_PLS();
  EXPECT_EQ(ink_in_cells(mbar.iymb1, 0, 75), 0);
}

}  // namespace

namespace {

TEST_F(UiScreen, PlayedRealsTakeEveryExponentLetterOfTheirField) {
  // A real record may come from an edited macro: "D" exponents as well as "E".
  start("");
  // The two numbers also differ in letter case, exponent digits and position in the field:
  // 0.15D+04 is 1500, 2.5d-1 is 0.25.
  play("#r  0.15D+04\r\n#r    2.5d-1\r\n");
  int iflag;
  float x = 0.0f;
  NEWX(iflag, "x", x);
  EXPECT_EQ(iflag, 1);
  EXPECT_FLOAT_EQ(x, 1500.0f);
  NEWX(iflag, "x", x);
  EXPECT_EQ(iflag, 1);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_TRUE(macst.lmacrun);
}

}  // namespace
