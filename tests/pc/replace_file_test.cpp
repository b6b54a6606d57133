// The safe save: new and replaced files, links, write-protected files and
// directories, and saves that fail or are killed half way.
#include "pc/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pc::Saved;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

mode_t mode_of(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

ino_t inode_of(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

// A scratch directory per case; its permissions are given back before it goes.
class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tyrax_replace_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (!e.is_symlink() && e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(ReplaceFile, NewAndReplacedFiles) {
  fs::path f = dir_ / "tyxdef.sav";
  mode_t mask = ::umask(022);
  EXPECT_EQ(pc::replace_file(f, "first\r\n"), Saved::done);
  EXPECT_EQ(slurp(f), "first\r\n");
  EXPECT_EQ(mode_of(f), 0644u);  // 0666 less the umask, as a plain open makes it

  // An existing file keeps its permissions, whatever the umask says.
  ::chmod(f.c_str(), 0640);
  ::umask(0);
  EXPECT_EQ(pc::replace_file(f, "second"), Saved::done);
  ::umask(mask);
  EXPECT_EQ(slurp(f), "second");
  EXPECT_EQ(mode_of(f), 0640u);
  EXPECT_EQ(pc::replace_file(f, ""), Saved::done);
  EXPECT_EQ(slurp(f), "");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"tyxdef.sav"});  // nothing left beside it
}

// The link stays a link; what it points to is replaced, in its own directory.
TEST_F(ReplaceFile, LinksAreFollowedToTheirTarget) {
  fs::create_directories(dir_ / "shared");
  put(dir_ / "shared" / "setup.txt", "old");
  ::chmod((dir_ / "shared" / "setup.txt").c_str(), 0600);
  fs::create_directories(dir_ / "work");
  fs::create_symlink("../shared/setup.txt", dir_ / "work" / "middle");  // relative, a chain of two
  fs::create_symlink(dir_ / "work" / "middle", dir_ / "work" / "tyxdef.sav");

  EXPECT_EQ(pc::replace_file(dir_ / "work" / "tyxdef.sav", "new"), Saved::done);
  EXPECT_TRUE(fs::is_symlink(dir_ / "work" / "tyxdef.sav"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "work" / "middle"));
  EXPECT_EQ(slurp(dir_ / "shared" / "setup.txt"), "new");
  EXPECT_EQ(mode_of(dir_ / "shared" / "setup.txt"), 0600u);
  EXPECT_EQ(names_in(dir_ / "shared"), std::vector<std::string>{"setup.txt"});
  EXPECT_EQ((names_in(dir_ / "work")), (std::vector<std::string>{"middle", "tyxdef.sav"}));

  // A link to a file not yet there creates it, as a plain open would.
  fs::create_symlink("later.txt", dir_ / "work" / "dangling");
  EXPECT_EQ(pc::replace_file(dir_ / "work" / "dangling", "made"), Saved::done);
  EXPECT_TRUE(fs::is_symlink(dir_ / "work" / "dangling"));
  EXPECT_EQ(slurp(dir_ / "work" / "later.txt"), "made");

  // A loop of links is no file at all.
  fs::create_symlink("loop_b", dir_ / "work" / "loop_a");
  fs::create_symlink("loop_a", dir_ / "work" / "loop_b");
  EXPECT_EQ(pc::replace_file(dir_ / "work" / "loop_a", "x"), Saved::failed);
}

// Write permission as the bits show it: a file with no write bit is refused
// for every user (root included), and left as it was.
TEST_F(ReplaceFile, WriteProtectedFileIsRefusedUnchanged) {
  fs::path f = dir_ / "tyxdef.sav";
  put(f, "keep me");
  ::chmod(f.c_str(), 0444);
  EXPECT_EQ(pc::replace_file(f, "overwritten"), Saved::refused);
  EXPECT_EQ(slurp(f), "keep me");
  EXPECT_EQ(mode_of(f), 0444u);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"tyxdef.sav"});

  // The same through a link.
  fs::create_symlink("tyxdef.sav", dir_ / "link");
  EXPECT_EQ(pc::replace_file(dir_ / "link", "overwritten"), Saved::refused);
  EXPECT_EQ(slurp(f), "keep me");
}

// A directory without write permission cannot take a temporary file: a
// writable file in it is rewritten in place (same file, new contents, longer
// or shorter); a file not there cannot be made.
TEST_F(ReplaceFile, ReadOnlyDirectoryWritesInPlace) {
  fs::path ro = dir_ / "ro";
  fs::create_directories(ro);
  put(ro / "tyxdef.sav", "the old contents, long");
  ::chmod((ro / "tyxdef.sav").c_str(), 0644);
  ino_t ino = inode_of(ro / "tyxdef.sav");
  ::chmod(ro.c_str(), 0555);

  for (const std::string& text : std::vector<std::string>{"short", std::string(100000, 'x'), "end\r\n"}) {
    EXPECT_EQ(pc::replace_file(ro / "tyxdef.sav", text), Saved::done);
    EXPECT_EQ(slurp(ro / "tyxdef.sav"), text);
    EXPECT_EQ(inode_of(ro / "tyxdef.sav"), ino);
  }
  EXPECT_EQ(mode_of(ro / "tyxdef.sav"), 0644u);
  EXPECT_EQ(pc::replace_file(ro / "new.sav", "x"), Saved::refused);
  EXPECT_FALSE(fs::exists(ro / "new.sav"));
  EXPECT_EQ(names_in(ro), std::vector<std::string>{"tyxdef.sav"});
}

TEST_F(ReplaceFile, NamesThatAreNoFile) {
  fs::create_directories(dir_ / "tyxdef.sav");
  EXPECT_EQ(pc::replace_file(dir_ / "tyxdef.sav", "x"), Saved::failed);
  EXPECT_TRUE(fs::is_directory(dir_ / "tyxdef.sav"));
  EXPECT_EQ(pc::replace_file(dir_ / "missing" / "tyxdef.sav", "x"), Saved::failed);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_EQ(pc::replace_file("", "x"), Saved::failed);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"tyxdef.sav"});
}

// A write that cannot finish (here: beyond the file-size limit, as a full
// disk would stop it) leaves the old file whole and nothing beside it, by
// both ways of writing.
TEST_F(ReplaceFile, FailedWriteLeavesTheOldFileWhole) {
  fs::create_directories(dir_ / "ro");
  put(dir_ / "tyxdef.sav", "old setup");
  put(dir_ / "ro" / "tyxdef.sav", "old setup");
  ::chmod((dir_ / "ro").c_str(), 0555);

  struct sigaction ign = {}, was = {};
  ign.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ign, &was);
  struct rlimit old_lim;
  ::getrlimit(RLIMIT_FSIZE, &old_lim);
  struct rlimit lim = old_lim;
  lim.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &lim);
  Saved renamed = pc::replace_file(dir_ / "tyxdef.sav", std::string(10000, 'n'));
  Saved in_place = pc::replace_file(dir_ / "ro" / "tyxdef.sav", std::string(10000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_lim);
  ::sigaction(SIGXFSZ, &was, nullptr);

  EXPECT_EQ(renamed, Saved::failed);
  EXPECT_EQ(in_place, Saved::failed);
  EXPECT_EQ(slurp(dir_ / "tyxdef.sav"), "old setup");
  EXPECT_EQ(slurp(dir_ / "ro" / "tyxdef.sav"), "old setup");
  EXPECT_EQ((names_in(dir_)), (std::vector<std::string>{"ro", "tyxdef.sav"}));
  EXPECT_EQ(names_in(dir_ / "ro"), std::vector<std::string>{"tyxdef.sav"});
}

// A save killed while it writes leaves no temporary file behind: it has no
// name until the moment of the rename. (The kill is the file-size signal,
// which stops the writer in the middle of its write.)
TEST_F(ReplaceFile, KilledSaveLeavesNoTemporaryFile) {
  put(dir_ / "tyxdef.sav", "old setup");
  pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit lim = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    ::signal(SIGXFSZ, SIG_DFL);
    pc::replace_file((dir_ / "tyxdef.sav").string(), std::string(100000, 'n'));
    _exit(0);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st)) << "the writer was not stopped";
  EXPECT_EQ(WTERMSIG(st), SIGXFSZ);
  EXPECT_EQ(slurp(dir_ / "tyxdef.sav"), "old setup");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"tyxdef.sav"});
}

}  // namespace
