// Unit 25: lines written with CR LF are read back as written; long lines are
// cut; a failed write is reported when the unit is closed; only a regular
// file is read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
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

// A long line keeps maxlen characters of what stands before its LF, and a CR
// the kept part then ends with is taken for the line end.
TEST(MacFile, LongLinesAndCarriageReturns) {
  support::ScratchDir dir("tyrax_maclines");
  const std::string path = (dir / "t.mac").string();
  support::write_file(path, "abcdef\r\nabc\r\rxy\nab\rcd\nabc\r\r\na\rb\nlast\r");
  struct Want {
    int maxlen;
    const char* line;
  } wants[] = {
      {4, "abcd"},  // the rest and the CR LF dropped
      {4, "abc"},   // "abc" CR kept, then taken for the end
      {3, "ab"},
      {4, "abc"},   // "abc" CR CR LF: both CRs go
      {80, "a\rb"}, // a CR inside a short line stays
      {80, "last"}, // a CR LF cut short at the end of the file
  };
  MacLines in;
  ASSERT_TRUE(in.open(path));
  std::string line;
  for (const Want& w : wants) {
    ASSERT_EQ(in.read_line(line, w.maxlen), MacRead::ok) << w.line;
    EXPECT_EQ(line, w.line);
  }
  EXPECT_EQ(in.read_line(line, 80), MacRead::end);
  EXPECT_EQ(in.read_line(line, 80), MacRead::end);
  EXPECT_TRUE(in.close());
  EXPECT_EQ(in.read_line(line, 80), MacRead::error);
}

// Only a regular file opens (a FIFO without a writer at once, never waited
// on); a file that fails under the reader gives an error, not its end.
TEST(MacFile, WhatStandsAtTheName) {
  support::ScratchDir dir("tyrax_macname");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "directory");
  MacLines in;
  for (const char* name : {"fifo", "directory", "missing"}) {
    EXPECT_FALSE(in.open((dir / name).string())) << name;
    EXPECT_FALSE(in.is_open()) << name;
  }
  EXPECT_FALSE(in.open("/dev/zero"));
  if (in.open("/proc/self/mem")) {
    std::string line;
    EXPECT_EQ(in.read_line(line, 80), MacRead::error);
  }
}

}  // namespace
