// The safe save: new and replaced files, links, write-protected files and
// directories, and saves that fail or are killed half way.
#include "pc/replace_file.h"
#include "support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pc::Saved;

namespace {

using support::slurp;

const auto put = support::write_file;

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

using support::names_in;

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

// The temporary names of a target, told from every name that only looks like
// one: the dot, the file's name, our program, a process id, six letters or
// digits, nothing more.
TEST(TempNames, OnlyOursForThatTarget) {
  const struct {
    const char* name;
    long pid;  // 0: not ours
  } cases[] = {
      {".tyxdef.sav.tyrax-4242-aB3xY9", 4242},
      {".tyxdef.sav.tyrax-1-000000", 1},
      {".tyxdef.sav.tyrax-4242-aB3xY", 0},
      {".tyxdef.sav.tyrax-4242-aB3xY90", 0},
      {".tyxdef.sav.tyrax-4242-aB3x-9", 0},
      {".tyxdef.sav.tyrax--aB3xY9", 0},
      {".tyxdef.sav.tyrax-04242-aB3xY9", 0},
      {".tyxdef.sav.tyrax-42a2-aB3xY9", 0},
      {".tyxdef.sav.tyrax-1234567890-aB3xY9", 0},
      {"tyxdef.sav.tyrax-4242-aB3xY9", 0},
      {".tyxdef.sav.tyrax-4242_aB3xY9", 0},
      {".tyxdef.sa.tyrax-4242-aB3xY9", 0},
      {".tyxdef.sav.TYRAX-4242-aB3xY9", 0},
      {"tyxdef.sav.aB3xY9", 0},
  };
  for (const auto& c : cases) {
    long pid = 0;
    EXPECT_EQ(pc::is_temp_name_of("dir/tyxdef.sav", c.name, pid), c.pid != 0) << c.name;
    if (c.pid) {
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
}

// The reason a save gives: none when done; what the system said otherwise.
TEST_F(ReplaceFile, ReasonOfEveryOutcome) {
  fs::create_directories(dir_ / "ro");
  fs::create_directories(dir_ / "adir");
  put(dir_ / "ro" / "in_place", "old");
  put(dir_ / "protected", "old");
  ::chmod((dir_ / "protected").c_str(), 0444);
  ::chmod((dir_ / "ro").c_str(), 0555);
  const struct {
    fs::path name;
    int fault;  // the full disk's errno for every write, or 0
    Saved saved;
    int err;
  } cases[] = {
      {dir_ / "new", 0, Saved::done, 0},
      {dir_ / "full", ENOSPC, Saved::failed, ENOSPC},
      {dir_ / "ro" / "in_place", ENOSPC, Saved::failed, ENOSPC},  // rewritten in place
      {dir_ / "ro" / "in_place", EDQUOT, Saved::failed, EDQUOT},
      {dir_ / "ro" / "new", 0, Saved::refused, EACCES},
      {dir_ / "protected", 0, Saved::refused, EACCES},
      {dir_ / "adir", 0, Saved::failed, EISDIR},
      {dir_ / "missing" / "x", 0, Saved::failed, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.string() + " " + std::to_string(c.fault));
    pc::set_save_test_hooks(nullptr, c.fault);
    Saved got = pc::replace_file(c.name, "new contents");
    pc::set_save_test_hooks(nullptr, 0);
    EXPECT_EQ(got, c.saved);
    EXPECT_EQ(pc::last_save_error(), c.err);
  }
  EXPECT_EQ(slurp(dir_ / "ro" / "in_place"), "old");
  EXPECT_FALSE(fs::exists(dir_ / "full"));
  EXPECT_EQ(pc::save_reason(ENOSPC), "No space left on device");
  EXPECT_EQ(pc::save_reason(EACCES), "Permission denied");
  EXPECT_EQ(pc::save_reason(0), "");
  EXPECT_EQ((names_in(dir_)), (std::vector<std::string>{"adir", "new", "protected", "ro"}));
}

// A process id no process has: a child's, once it has ended.
pid_t dead_pid() {
  pid_t pid = ::fork();
  if (pid == 0) _exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

void stop_here() { ::raise(SIGSTOP); }

// A save stopped, then killed, between the naming of its temporary file and
// the rename: the file stays whole (the old contents), and the name it leaves
// is kept by every save while its process lives and removed by the first
// save after it is gone.
TEST_F(ReplaceFile, SaveKilledBeforeItsRename) {
  fs::path f = dir_ / "tyxdef.sav";
  put(f, "old setup");
  pid_t pid = ::fork();
  if (pid == 0) {
    pc::set_save_test_hooks(stop_here, 0);
    pc::replace_file(f.string(), "new setup");
    _exit(0);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(st));
  const std::string left = ".tyxdef.sav.tyrax-" + std::to_string(pid) + "-";
  std::vector<std::string> names = names_in(dir_);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].substr(0, left.size()), left);
  EXPECT_EQ(slurp(dir_ / names[0]), "new setup");

  // Another save while the stopped one lives: its file stays.
  EXPECT_EQ(pc::replace_file(f, "other setup"), Saved::done);
  EXPECT_EQ(names_in(dir_), names);
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  EXPECT_EQ(slurp(f), "other setup");
  EXPECT_EQ(names_in(dir_), names);

  // A save of another file leaves it too; the next save of this file removes it.
  EXPECT_EQ(pc::replace_file(dir_ / "other.sav", "x"), Saved::done);
  EXPECT_TRUE(fs::exists(dir_ / names[0]));
  EXPECT_EQ(pc::replace_file(f, "next setup"), Saved::done);
  EXPECT_EQ((names_in(dir_)), (std::vector<std::string>{"other.sav", "tyxdef.sav"}));
  EXPECT_EQ(slurp(f), "next setup");
}

// Names of a dead process that are not exactly ours for the file stay,
// whatever they hold.
TEST_F(ReplaceFile, NamesNotOursAreNeverRemoved) {
  const std::string dead = std::to_string(dead_pid());
  const std::vector<std::string> planted = {
      ".tyxdef.sav.tyrax-" + dead + "-aB3xY",  ".tyxdef.sav.tyrax-" + dead + "-aB3xY9~",
      ".tyxdef.sa.tyrax-" + dead + "-aB3xY9",  "tyxdef.sav.tyrax-" + dead + "-aB3xY9",
      ".tyxdef.sav.tyrax-" + dead + "-aB3xY9" + "/", "tyxdef.sav.aB3xY9",
  };
  for (const std::string& n : planted) {
    if (n.back() == '/')
      fs::create_directories(dir_ / n);  // our pattern, but a directory
    else
      put(dir_ / n, "keep");
  }
  EXPECT_EQ(pc::replace_file(dir_ / "tyxdef.sav", "x"), Saved::done);
  for (const std::string& n : planted) EXPECT_TRUE(fs::exists(dir_ / n)) << n;
  EXPECT_EQ(names_in(dir_).size(), planted.size() + 1);
}

// Saves killed at random moments, over a bounded count of runs: the file is
// always one of the two whole versions, and after the next save nothing of
// ours is left beside it. (Where the kills land depends on the machine's
// load, never the outcome.)
TEST_F(ReplaceFile, SavesKilledAtRandomMoments) {
  fs::path f = dir_ / "data";
  const std::string a(70000, 'a'), b(300, 'b');
  put(f, a);
  std::mt19937 gen(4711);
  std::uniform_int_distribution<int> wait_us(0, 4000);
  for (int run = 0; run < 150; ++run) {
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0;; ++i) pc::replace_file(f.string(), i % 2 ? a : b);
    }
    ::usleep(static_cast<useconds_t>(wait_us(gen)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::string now = slurp(f);
    EXPECT_TRUE(now == a || now == b) << "run " << run << ": " << now.size() << " bytes";
    EXPECT_EQ(pc::replace_file(f, a), Saved::done);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"data"}) << "run " << run;
  }
}

}  // namespace
