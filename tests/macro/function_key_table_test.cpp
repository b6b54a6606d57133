// The key table "tyxkeys.sav": which line binds a key, and the name it gives.
#include <gtest/gtest.h>

#include <string>

#include "macro/tyxmac.h"

namespace {

TEST(FunctionKeyTable, Lookup) {
  const std::string table =
      "comment line\r\n"
      "F1 setup.mac\r\n"
      "f10  sweep.mac trailing words\r\n"
      "Fab not.a.key\r\n"       // no number in columns 2-3: a line for no key
      "F1 second.mac\r\n"       // the first binding of a key counts
      "F3\r\n"                  // no name
      "F4 " + std::string(41, 'n') + "\r\n"  // does not fit in the 40 of macfile
      "F5 " + std::string(40, 'm') + "\n"    // fits exactly; LF alone ends a line too
      "F6 " + std::string(80, 'x');          // columns after 80 are not read
  struct Case {
    int k;
    KeysFound found;
    std::string name;
  } cases[] = {
      {1, KeysFound::name, "setup.mac"},
      {10, KeysFound::name, "sweep.mac"},
      {2, KeysFound::eof, ""},
      {3, KeysFound::no_name, ""},
      {4, KeysFound::too_long, ""},
      {5, KeysFound::name, std::string(40, 'm')},
      {6, KeysFound::too_long, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    std::string name;
    KeysFound f = keys_lookup(table, c.k, name);
    EXPECT_EQ(f, c.found);
    if (f == KeysFound::name) {
      EXPECT_EQ(name, c.name);
    }
  }
  std::string name;
  EXPECT_EQ(keys_lookup("", 1, name), KeysFound::eof);
  EXPECT_TRUE(keys_binds(" 1", 1) == false);
}

TEST(FunctionKeyTable, MacroHeaderLine) {
  EXPECT_EQ(mac_header("03/28/89", "13:00:00.00"), "Macro file created: 03/28/89 13:00:00.");
}

}  // namespace
