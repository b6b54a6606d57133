// The bounded read: what stands at a name decides whether it is read, a FIFO
// never holds the reader, and the bound holds for files that lie about their
// size.
#include "pc/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "support.h"

namespace fs = std::filesystem;
using pc::FileRead;
using pc::ReadFault;
using namespace std::string_literals;

namespace {

// The read in a thread of its own: a read that blocks fails the case instead
// of holding the whole test program (the blocked thread is left behind).
bool read_in_time(const std::string& path, std::size_t max_bytes, FileRead& out) {
  auto done = std::make_shared<std::promise<FileRead>>();
  std::future<FileRead> got = done->get_future();
  std::thread([done, path, max_bytes] { done->set_value(pc::read_regular_file(path, max_bytes)); }).detach();
  if (got.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return false;
  out = got.get();
  return true;
}

TEST(ReadRegularFile, WhatStandsAtTheName) {
  support::ScratchDir dir("tyrax_read");
  const fs::path p = dir / "f";
  constexpr std::size_t kMax = 100;
  struct Case {
    const char* what;
    std::function<void()> make;  // makes p
    ReadFault fault;
    int err;  // the errno expected, 0 for none
    bool directory;
    std::string bytes;  // what a good read gives
  } cases[] = {
      {"regular file", [&] { support::write_file(p, "one\r\ntwo\0\xff"s); }, ReadFault::none, 0, false,
       "one\r\ntwo\0\xff"s},
      {"empty file", [&] { support::write_file(p, ""); }, ReadFault::none, 0, false, ""},
      {"file at the bound", [&] { support::write_file(p, std::string(kMax, 'x')); }, ReadFault::none, 0, false,
       std::string(kMax, 'x')},
      {"one byte over the bound", [&] { support::write_file(p, std::string(kMax + 1, 'x')); }, ReadFault::too_large, 0,
       false, ""},
      {"link to a file", [&] {
         support::write_file(dir / "target", "linked");
         fs::create_symlink("target", p);
       }, ReadFault::none, 0, false, "linked"},
      {"missing file", [] {}, ReadFault::cannot_open, ENOENT, false, ""},
      {"dangling link", [&] { fs::create_symlink("nowhere", p); }, ReadFault::cannot_open, ENOENT, false, ""},
      {"directory", [&] { fs::create_directory(p); }, ReadFault::not_regular, 0, true, ""},
      {"link to a directory", [&] { fs::create_symlink(dir.path(), p); }, ReadFault::not_regular, 0, true, ""},
      {"FIFO without a writer", [&] { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, ReadFault::not_regular, 0, false,
       ""},
      {"endless device", [&] { fs::create_symlink("/dev/zero", p); }, ReadFault::not_regular, 0, false, ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(p);
    c.make();
    FileRead r;
    ASSERT_TRUE(read_in_time(p.string(), kMax, r)) << c.what << ": the read did not return";
    EXPECT_EQ(r.fault, c.fault) << c.what;
    EXPECT_EQ(static_cast<bool>(r), c.fault == ReadFault::none) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.directory, c.directory) << c.what;
    EXPECT_EQ(r.bytes, c.bytes) << c.what;
  }
}

// Files of the kernel's own say they hold nothing and give more: the bound
// is kept on what comes, and a read that fails says so with its errno.
TEST(ReadRegularFile, BoundAndFailuresBeyondTheSize) {
  struct stat st;
  ASSERT_EQ(::stat("/proc/self/maps", &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(st.st_size, 0);

  FileRead small = pc::read_regular_file("/proc/self/maps", 10);
  EXPECT_EQ(small.fault, ReadFault::too_large);
  EXPECT_TRUE(small.bytes.empty());

  FileRead whole = pc::read_regular_file("/proc/self/maps", 1 << 24);
  EXPECT_EQ(whole.fault, ReadFault::none);
  EXPECT_GT(whole.bytes.size(), 10u);

  // The process's own memory read from address 0, which nothing maps.
  FileRead mem = pc::read_regular_file("/proc/self/mem", 100);
  if (mem.fault == ReadFault::cannot_open) GTEST_SKIP() << "no access to /proc/self/mem here";
  EXPECT_EQ(mem.fault, ReadFault::read_error);
  EXPECT_EQ(mem.err, EIO);
  EXPECT_FALSE(mem);
}

}  // namespace
