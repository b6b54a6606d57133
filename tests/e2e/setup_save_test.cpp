// sV_setup where the file is not plainly there for the taking: a directory
// the user may not write, a write-protected file, a file reached by a link.
#include <sys/stat.h>

#include "app/reset.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"
#include "files/setup.h"
#include "state/state.h"

namespace {

using e2e::Result;
namespace fs = std::filesystem;

// The default setup of a 16-colour display with 33 averages.
std::string setup_33() {
  return setup_with([] { nsgnl.navg = 33; });
}

const std::string kNavg7 = "navg           7";

// Averages 7, then DISK_I/O sV_setup, the key for the message, back to MAIN,
// and Quit: a program that ran on after the save ends with status 0.
const std::string kSaveSeven = " an7<Enter><Esc>kv xq";

struct stat stat_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// The directory takes no new file, the file itself may be written: it is
// written in place (the same file), and nothing else appears beside it.
TEST(SetupSave, ReadOnlyDirectoryWritableFile) {
  e2e::Options o = e2e::with_file("tyxdef.sav", setup_33());
  o.cwd = "work";
  o.env["TMP"] = "../";  // the scratch files cannot go into the directory either
  ino_t ino = 0;
  o.before_start = [&](const fs::path& dir) {
    ino = stat_of(dir / "work" / "tyxdef.sav").st_ino;
    ::chmod((dir / "work").c_str(), 0555);
  };
  Result r = e2e::run(kSaveSeven, o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing("parameters stored in tyxdef.sav"), 1) << r.dump();
  EXPECT_EQ(r.line("work/tyxdef.sav", 20), kNavg7);
  EXPECT_EQ(stat_of(r.dir / "work" / "tyxdef.sav").st_ino, ino);
  int entries = 0;
  for (const auto& e : fs::directory_iterator(r.dir / "work")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
  e2e::cleanup(r);
}

// A file the user may not write (no write bit: refused for root as well) is
// refused with the command's open-error message, stays as it was, and the
// program runs on to its Quit.
TEST(SetupSave, WriteProtectedFileIsRefused) {
  std::string text = setup_33();
  e2e::Options o = e2e::with_file("tyxdef.sav", text);
  o.before_start = [](const fs::path& dir) { ::chmod((dir / "tyxdef.sav").c_str(), 0444); };
  Result r = e2e::run(kSaveSeven, o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing("tyxdef.sav open error"), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing("parameters stored"), 0);
  EXPECT_EQ(r.count_c("tyxwdf err"), 0);
  EXPECT_EQ(r.file("tyxdef.sav"), text);
  EXPECT_EQ(stat_of(r.dir / "tyxdef.sav").st_mode & 07777, 0444u);
  e2e::cleanup(r);
}

// A setup shared through a link: the file it points to is updated (its mode
// kept), and the link stays a link.
TEST(SetupSave, LinkedFileIsUpdatedThroughTheLink) {
  e2e::Options o;
  o.cwd = "work";
  o.before_start = [](const fs::path& dir) {
    fs::create_directories(dir / "shared");
    std::ofstream(dir / "shared" / "lab.sav", std::ios::binary) << setup_33();
    ::chmod((dir / "shared" / "lab.sav").c_str(), 0640);
    fs::create_symlink("../shared/lab.sav", dir / "work" / "tyxdef.sav");
  };
  Result r = e2e::run(kSaveSeven, o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_TRUE(fs::is_symlink(r.dir / "work" / "tyxdef.sav"));
  EXPECT_EQ(fs::read_symlink(r.dir / "work" / "tyxdef.sav"), "../shared/lab.sav");
  EXPECT_EQ(r.line("shared/lab.sav", 20), kNavg7);
  EXPECT_EQ(stat_of(r.dir / "shared" / "lab.sav").st_mode & 07777, 0640u);
  int entries = 0;
  for (const auto& e : fs::directory_iterator(r.dir / "shared")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);  // no temporary file left beside the target
  e2e::cleanup(r);
}

}  // namespace
