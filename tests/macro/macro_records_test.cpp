// The lines of the macro file: each action written as its record, and each
// record read back as the same kind with the same field.
#include <gtest/gtest.h>

#include "ui/macrec.h"

namespace {

TEST(MacroRecords, ValueRecordsHaveTheirColumns) {
  struct Case {
    std::string line;
    MacLine kind;
    const char* want;  // the whole line, written out by hand
  } cases[] = {
      {mac_real_record(1000.0f), MacLine::real, "#r  1000.0    "},
      {mac_real_record(-2.5e-7f), MacLine::real, "#r-0.25000E-06"},
      {mac_int_record(16384), MacLine::integer, "#i   16384"},
      {mac_int_record(-3), MacLine::integer, "#i      -3"},
      {mac_text_record("abc  "), MacLine::text, "#sabc  "},
      {mac_escape_record(), MacLine::escape, "#e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, c.want);
    EXPECT_EQ(mac_line_kind(c.line), c.kind) << c.line;
  }
  EXPECT_EQ(mac_real_field(mac_real_record(1000.0f)), "  1000.0    ");
  EXPECT_EQ(mac_int_field(mac_int_record(16384)), "   16384");
  // A text comes back at its declared length, blank padded where the line
  // is shorter (trailing blanks may be lost by an editor).
  EXPECT_EQ(mac_text_field("#sabc", 6), "abc   ");
  EXPECT_EQ(mac_text_field(mac_text_record("a b"), 2), "a ");
  // Fields of lines shorter than their columns are what there is.
  EXPECT_EQ(mac_real_field("#r"), "");
  EXPECT_EQ(mac_int_field("#i 12"), " 12");
}

TEST(MacroRecords, KeysAndPausesAndComments) {
  EXPECT_EQ(mac_key_record("GROUP DELAY", 'x'), (std::vector<std::string>{" menu: GROUP DELAY", ".x"}));
  EXPECT_EQ(mac_pause_record(), (std::vector<std::string>{"&  pause the macro", ""}));
  std::vector<std::string> key = mac_key_record("PHASE", 'g');
  EXPECT_EQ(mac_line_kind(key[0]), MacLine::other);  // the menu name is a comment to the readers
  EXPECT_EQ(mac_line_kind(key[1]), MacLine::key);
  EXPECT_EQ(mac_line_key(key[1]), 'g');
  EXPECT_EQ(mac_line_key("."), ' ');
  EXPECT_EQ(mac_line_kind(mac_pause_record()[0]), MacLine::pause);
  for (const char* other : {"", "Macro file created: 12/24/26 13:47:29.", "# r", "#x1", " .k", "r#"})
    EXPECT_EQ(mac_line_kind(other), MacLine::other) << other;
}

}  // namespace
