// Unit 25: lines written with CR LF are read back as written; long lines are
// cut; a failed write is reported when the unit is closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/macfile.h"
#include "support.h"

namespace {

using support::slurp;

TEST(MacFile, WriteAndReadBack) {
  const std::string path = ::testing::TempDir() + "macfile_test.mac";
  ASSERT_TRUE(mac_open_write(path));
  EXPECT_TRUE(mac_write_line(" menu: MAIN"));
  EXPECT_TRUE(mac_write_line(".m"));
  EXPECT_TRUE(mac_write_line(""));
  EXPECT_TRUE(mac_write_line(std::string(90, 'x')));
  EXPECT_TRUE(mac_close());
  EXPECT_FALSE(mac_is_open());
  EXPECT_EQ(slurp(path), " menu: MAIN\r\n.m\r\n\r\n" + std::string(90, 'x') + "\r\n");

  ASSERT_TRUE(mac_open_read(path));
  EXPECT_FALSE(mac_write_line("not while reading"));
  std::string line;
  EXPECT_EQ(mac_read_line(line, 80), MacRead::ok);
  EXPECT_EQ(line, " menu: MAIN");
  EXPECT_EQ(mac_read_line(line, 80), MacRead::ok);
  EXPECT_EQ(line, ".m");
  EXPECT_EQ(mac_read_line(line, 80), MacRead::ok);
  EXPECT_EQ(line, "");
  EXPECT_EQ(mac_read_line(line, 80), MacRead::ok);
  EXPECT_EQ(line, std::string(80, 'x'));
  EXPECT_EQ(mac_read_line(line, 80), MacRead::end);
  EXPECT_TRUE(mac_close());

  // A hand-made file with LF line ends and no end on the last line.
  { std::ofstream f(path, std::ios::binary); f << ".a\n#r  500.00\n#e"; }
  ASSERT_TRUE(mac_open_read(path));
  EXPECT_EQ(mac_read_line(line, 70), MacRead::ok);
  EXPECT_EQ(line, ".a");
  EXPECT_EQ(mac_read_line(line, 70), MacRead::ok);
  EXPECT_EQ(line, "#r  500.00");
  EXPECT_EQ(mac_read_line(line, 70), MacRead::ok);
  EXPECT_EQ(line, "#e");
  EXPECT_EQ(mac_read_line(line, 70), MacRead::end);
  mac_close();
  std::remove(path.c_str());
}

TEST(MacFile, FailuresAreReported) {
  EXPECT_FALSE(mac_open_read(::testing::TempDir() + "no/such/dir/x.mac"));
  EXPECT_FALSE(mac_is_open());
  std::string line;
  EXPECT_EQ(mac_read_line(line, 80), MacRead::error);
  EXPECT_TRUE(mac_close());  // nothing connected
  // A device that takes no data: the loss shows when the unit is closed.
  if (mac_open_write("/dev/full")) {
    mac_write_line(std::string(70000, 'a'));
    EXPECT_FALSE(mac_close());
  }
}

}  // namespace
