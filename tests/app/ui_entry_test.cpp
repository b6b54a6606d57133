// Value entry driven by key scripts: typed values, Backspace, Escape, the
// retry after an invalid number, the 70-position limit, and the macro
// records written and read back.
#include <string>

#include "app/ui.h"
#include "app/ui_screen.h"

namespace {

// Whether an entry is refused shows in how often the question is drawn. "--" is no number and 1e39
// is beyond a float, so both are asked again. "123456789012" passes as 1234567890, because only
// the first 10 characters are read.
TEST_F(UiScreen, RealEntry) {
  struct Case {
    const char* keys;
    int iflag;
    float x;  // from 1000.0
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
    // Each case gets a fresh session, and start() moves the trace mark, so the counts below cover
    // this case alone.
    start(c.keys);
    TYXPROMPT();
    // Neither -1 nor any other preset is an expected flag, so a call that left iflag unset would
    // fail.
    int iflag = -1;
    float x = 1000.0f;
    NEWX(iflag, " Enter a value ", x);
    EXPECT_EQ(iflag, c.iflag) << c.keys;
    EXPECT_FLOAT_EQ(x, c.x) << c.keys;
    EXPECT_EQ(count_g(" Enter a value"), c.asked) << c.keys;
    // The offer is the old value in 10 columns with 2 decimals. It is drawn again on a retry, so a
    // refused entry does not replace it.
    EXPECT_EQ(count_g("[   1000.00]"), c.asked) << c.keys;
  }
}

// Sign and decimal point are dropped rather than refused: "-5" gives 5 and "1.5" gives 15. 32767
// is the largest value the 16-bit target holds, so 40000 is asked again.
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
  // The trace now holds only the last case, hence one offer, with 20 set in 8 columns.
  EXPECT_EQ(count_g("[      20]"), 1);
}

// Backspace as the first key empties the old text, so Enter then returns "", whereas in a real
// entry an emptied field keeps the old number. Escape restores the text even after typing.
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
  // "label: " is 7 characters, so the old text starts at column 7 and the second typed letter
  // lands at column 8.
  EXPECT_TRUE(traced("G " + std::to_string(7 * chw_) + " " + std::to_string(gterm.iycur) + " old"));
  EXPECT_TRUE(traced("G " + std::to_string(8 * chw_) + " " + std::to_string(gterm.iycur) + " b"));
}

TEST_F(UiScreen, YesNo) {
  const std::pair<const char*, bool> cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"N", false},
                                                {"<Enter>", false}, {"<Esc>", false}, {"<Down>", false}};
  for (const auto& [keys, yes] : cases) {
    start(keys);
    // Starting from the opposite answer proves that NEWL writes its result on Enter and Escape
    // too.
    bool answer = !yes;
    NEWL(answer, "Do you wish to change the color map?");
    EXPECT_EQ(answer, yes) << keys;
  }
  // The last case came in with true, yet the offer is "n": the caller's value is not the default.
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
  // Escape is recorded as "#e" whatever the editor. A text is padded to its full length, here 5.
  EXPECT_EQ(read_file("rec.mac"), "#r  500.00    \r\n#e\r\n#i      12\r\n#sab   \r\n#e\r\n");

  // Played back, the same entries need no key.
  start("");
  // This must follow start(), which closes the macro file and resets the state.
  play(read_file("rec.mac"));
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
  // Using up the last record does not stop the macro; only a further read would find the end.
  EXPECT_TRUE(macst.lmacrun);
}

// Values out of range, which the keyboard would ask for again, end the macro here. The " menu:"
// line is passed over, so the error names the command line after it.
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
    start(".");
    play(c.file);
    int iflag = -1;
    float x = 2.0f;
    std::int16_t i = 2;
    Text<4> t("two");
    if (c.editor == 'r') NEWX(iflag, "x", x);
    if (c.editor == 'i') NEWI(iflag, "i", i);
    if (c.editor == 's') NEWST(iflag, "s", t);
    // A playback error looks like Escape to the caller: flag 0 and the old value kept.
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
  // The name is hour, minute, second and month, then a dot, the day and the year's last digit. A
  // NUL follows as 13th character, and blanks fill the rest.
  EXPECT_EQ(std::string(name.c, 13), std::string("12350703.219") + '\0');
  EXPECT_EQ(name.sub(14, 20), "       ");
  char shortname[8];
  FILENM(shortname, 8);
  unsetenv("SOURCE_DATE_EPOCH");
  // The 8-character form has no room for a NUL, so the length must be given.
  EXPECT_EQ(std::string(shortname, 8), "12350703");
}

}  // namespace
