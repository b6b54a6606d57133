// Files saved together (pc::FileSet): the whole set or none of it. A fault
// at any file, a file that may not be written, a set given up before its
// commit: every file as it was and no temporary beside them; the moment
// before the renames: every new file written beside its target, none in
// place; the commit: all new, a file of a directory that takes no new file
// rewritten in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/replace_file.h"
#include "support.h"

namespace fs = std::filesystem;
using pc::Saved;

namespace {

using support::slurp;

const auto put = support::write_file;

using support::names_in;

// Three files of an earlier set, old.a old.b old.c, and the new set's bytes.
class FileSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tyrax_fileset_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : kFiles) put(dir_ / f, std::string("earlier ") + f);
  }
  void TearDown() override {
    pc::set_save_test_hooks(nullptr, 0);
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (!e.is_symlink() && e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  void expect_earlier() {
    for (const char* f : kFiles) EXPECT_EQ(slurp(dir_ / f), std::string("earlier ") + f) << f;
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{kFiles, kFiles + 3})) << "a temporary left behind";
  }
  static std::string fresh(const char* f) { return std::string(5000, 'n') + f; }
  static constexpr const char* kFiles[3] = {"old.a", "old.b", "old.c"};
  fs::path dir_;
};

// A full disk at the k-th file's writes (the seam counts the saves from
// its own setting): that stage fails naming it, the later ones take nothing,
// the commit does nothing; the earlier set as it was. No fault: the commit
// puts all three in place.
TEST_F(FileSetTest, AFaultAtAnyFileLeavesTheEarlierSet) {
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("fault at file " + std::to_string(k));
    pc::set_save_test_hooks(nullptr, ENOSPC, k);
    pc::FileSet set;
    std::vector<Saved> got;
    for (const char* f : kFiles) got.push_back(set.stage((dir_ / f).string(), fresh(f)));
    std::vector<Saved> want(3, Saved::failed);
    for (int i = 0; i < k - 1; ++i) want[i] = Saved::done;
    EXPECT_EQ(got, want);
    EXPECT_EQ(set.failed_name(), (dir_ / kFiles[k - 1]).string());
    EXPECT_EQ(pc::last_save_error(), ENOSPC);
    EXPECT_EQ(set.commit(), Saved::failed);
    expect_earlier();
  }
  pc::set_save_test_hooks(nullptr, ENOSPC, 4);  // beyond the set: no fault in it
  pc::FileSet set;
  for (const char* f : kFiles) ASSERT_EQ(set.stage((dir_ / f).string(), fresh(f)), Saved::done) << f;
  for (const char* f : kFiles) EXPECT_EQ(slurp(dir_ / f), std::string("earlier ") + f) << "in place before the commit";
  EXPECT_EQ(set.commit(), Saved::done);
  EXPECT_EQ(set.failed_name(), "");
  for (const char* f : kFiles) EXPECT_EQ(slurp(dir_ / f), fresh(f)) << f;
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{kFiles, kFiles + 3}));
  EXPECT_EQ(set.commit(), Saved::failed) << "committed twice";
}

// A file the user may not write (no write bit), a name that is a directory,
// a set dropped before its commit: the same, every file as it was.
TEST_F(FileSetTest, ARefusalOrNoCommitLeavesTheEarlierSet) {
  ::chmod((dir_ / "old.c").c_str(), 0444);
  {
    pc::FileSet set;
    EXPECT_EQ(set.stage((dir_ / "old.a").string(), fresh("old.a")), Saved::done);
    EXPECT_EQ(set.stage((dir_ / "old.b").string(), fresh("old.b")), Saved::done);
    EXPECT_EQ(set.stage((dir_ / "old.c").string(), fresh("old.c")), Saved::refused);
    EXPECT_EQ(set.failed_name(), (dir_ / "old.c").string());
    EXPECT_EQ(set.commit(), Saved::failed);
  }
  expect_earlier();
  ::chmod((dir_ / "old.c").c_str(), 0644);
  {
    pc::FileSet set;
    for (const char* f : kFiles) ASSERT_EQ(set.stage((dir_ / f).string(), fresh(f)), Saved::done);
    EXPECT_EQ(names_in(dir_).size(), 6u) << "three staged temporaries beside the files";
  }
  expect_earlier();
}

// The moment before the renames (the seam's stop): each new file whole in
// its temporary beside its target, every target still the earlier one.
std::vector<std::string> seen_then;
std::string seen_dir;
void look_before_rename() {
  for (const auto& e : fs::directory_iterator(seen_dir))
    seen_then.push_back(e.path().filename().string() + "=" + slurp(e.path()).substr(0, 7));
  std::sort(seen_then.begin(), seen_then.end());
}

TEST_F(FileSetTest, AllWrittenBeforeAnyIsRenamed) {
  seen_dir = dir_.string();
  seen_then.clear();
  pc::set_save_test_hooks(look_before_rename, 0);
  pc::FileSet set;
  for (const char* f : kFiles) ASSERT_EQ(set.stage((dir_ / f).string(), fresh(f)), Saved::done);
  ASSERT_EQ(set.commit(), Saved::done);
  ASSERT_EQ(seen_then.size(), 6u);
  int temporaries = 0;
  for (const std::string& s : seen_then) {
    std::string name = s.substr(0, s.find('=')), head = s.substr(s.find('=') + 1);
    long pid = 0;
    bool ours = false;
    for (const char* f : kFiles) ours = ours || pc::is_temp_name_of((dir_ / f).string(), name, pid);
    if (ours) {
      ++temporaries;
      EXPECT_EQ(pid, ::getpid());
      EXPECT_EQ(head, "nnnnnnn") << name;
    } else {
      EXPECT_EQ(head, "earlier") << name;
    }
  }
  EXPECT_EQ(temporaries, 3);
  for (const char* f : kFiles) EXPECT_EQ(slurp(dir_ / f), fresh(f));
}

// A directory that takes no new file: its writable file rewritten in place
// at the commit (the same file), beside a renamed one; a new file there
// refused, and with it the whole set.
TEST_F(FileSetTest, InPlaceWhereNoTemporaryCanBeMade) {
  fs::path ro = dir_ / "ro";
  fs::create_directories(ro);
  put(ro / "old.d", "earlier old.d");
  struct stat before;
  ASSERT_EQ(::stat((ro / "old.d").c_str(), &before), 0);
  ::chmod(ro.c_str(), 0555);
  {
    pc::FileSet set;
    EXPECT_EQ(set.stage((dir_ / "old.a").string(), fresh("old.a")), Saved::done);
    EXPECT_EQ(set.stage((ro / "old.d").string(), fresh("old.d")), Saved::done);
    EXPECT_EQ(slurp(ro / "old.d"), "earlier old.d");
    EXPECT_EQ(set.commit(), Saved::done);
  }
  EXPECT_EQ(slurp(dir_ / "old.a"), fresh("old.a"));
  EXPECT_EQ(slurp(ro / "old.d"), fresh("old.d"));
  struct stat after;
  ASSERT_EQ(::stat((ro / "old.d").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  {
    pc::FileSet set;
    EXPECT_EQ(set.stage((dir_ / "old.b").string(), fresh("x")), Saved::done);
    EXPECT_EQ(set.stage((ro / "new.e").string(), "x"), Saved::refused);
    EXPECT_EQ(set.commit(), Saved::failed);
  }
  EXPECT_EQ(slurp(dir_ / "old.b"), "earlier old.b");
  EXPECT_EQ(names_in(ro), std::vector<std::string>{"old.d"});
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"old.a", "old.b", "old.c", "ro"}));
}

}  // namespace

namespace {

// A directory that takes no new file, a full disk at the third file's
// rewrite: room for every rewrite is reserved before any is made, so the
// commit fails naming the third and the first two keep their old bytes.
TEST_F(FileSetTest, AFullDiskInPlaceChangesNothing) {
  ::chmod(dir_.c_str(), 0555);
  pc::set_save_test_hooks(nullptr, ENOSPC, 3);
  pc::FileSet set;
  for (const char* f : kFiles) ASSERT_EQ(set.stage((dir_ / f).string(), fresh(f)), Saved::done) << f;
  EXPECT_EQ(set.commit(), Saved::failed);
  EXPECT_EQ(set.failed_name(), (dir_ / "old.c").string());
  EXPECT_EQ(pc::last_save_error(), ENOSPC);
  ::chmod(dir_.c_str(), 0755);
  expect_earlier();
}

// A member the new set no longer has: kept until the commit, then gone; a
// name that is not there is nothing to do; a directory or a link is never
// removed; a directory that takes no change refuses the whole set.
TEST_F(FileSetTest, MembersNoLongerInTheSetGoAtTheCommit) {
  {
    pc::FileSet set;
    ASSERT_EQ(set.stage((dir_ / "old.a").string(), fresh("old.a")), Saved::done);
    EXPECT_EQ(set.remove((dir_ / "old.c").string()), Saved::done);
    EXPECT_EQ(set.remove((dir_ / "never.there").string()), Saved::done);
    EXPECT_TRUE(fs::exists(dir_ / "old.c")) << "removed before the commit";
    ASSERT_EQ(set.commit(), Saved::done);
  }
  EXPECT_EQ(slurp(dir_ / "old.a"), fresh("old.a"));
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"old.a", "old.b"}));

  fs::create_directory(dir_ / "sub");
  fs::create_symlink("old.b", dir_ / "link");
  for (const char* keep : {"sub", "link"}) {
    pc::FileSet set;
    EXPECT_EQ(set.remove((dir_ / keep).string()), Saved::failed) << keep;
    EXPECT_EQ(set.commit(), Saved::failed);
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / keep))) << keep;
  }

  ::chmod(dir_.c_str(), 0555);
  {
    pc::FileSet set;
    ASSERT_EQ(set.stage((dir_ / "old.a").string(), "x"), Saved::done);
    EXPECT_EQ(set.remove((dir_ / "old.b").string()), Saved::refused);
    EXPECT_EQ(pc::last_save_error(), EACCES);
    EXPECT_EQ(set.commit(), Saved::failed);
  }
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(slurp(dir_ / "old.a"), fresh("old.a"));
  EXPECT_EQ(slurp(dir_ / "old.b"), "earlier old.b");
}

// A kill at each point of the commit (a child saving, SIGKILL from the
// seam): what is left is what the header says. With temporaries: every file
// whole, the earlier or the new, the new ones a prefix of the order of
// renames, the removed one gone only once all are new. In place (a
// directory that takes no new file): the files before the one being
// rewritten new, those after it old, that one new bytes from the front and
// old ones after them.
int kill_at = 0, kill_seen = 0;

// Whether b is new's bytes from the front and old's after them.
bool torn(const std::string& b, const std::string& fresh, const std::string& old) {
  std::size_t p = 0;
  while (p < b.size() && p < fresh.size() && b[p] == fresh[p]) ++p;
  return p > 0 && p <= old.size() && b.compare(p, std::string::npos, old, p, std::string::npos) == 0;
}
void kill_here() {
  if (++kill_seen == kill_at) ::raise(SIGKILL);
}

TEST_F(FileSetTest, WhatAKillAtEachPointLeaves) {
  for (bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "renamed");
    // Old files of 3 pieces, new ones of 2 and a half: a torn file shows both.
    auto old_bytes = [](const char* f) { return std::string(3 * 4096, 'o') + f; };
    auto new_bytes = [](const char* f) { return std::string(2 * 4096 + 2048, 'n') + f; };
    bool finished = false;
    for (kill_at = 1; !finished && kill_at < 100; ++kill_at) {
      SCOPED_TRACE("kill point " + std::to_string(kill_at));
      ::chmod(dir_.c_str(), 0755);
      for (const char* f : kFiles) put(dir_ / f, old_bytes(f));
      put(dir_ / "old.gone", "earlier");
      if (in_place) ::chmod(dir_.c_str(), 0555);
      pid_t pid = ::fork();
      if (pid == 0) {
        kill_seen = 0;
        pc::set_save_kill_point_hook(kill_here);
        pc::FileSet set;
        for (const char* f : kFiles)
          if (set.stage((dir_ / f).string(), new_bytes(f)) != Saved::done) ::_exit(3);
        if (!in_place && set.remove((dir_ / "old.gone").string()) != Saved::done) ::_exit(3);
        ::_exit(set.commit() == Saved::done ? 0 : 4);
      }
      int st = 0;
      ASSERT_EQ(::waitpid(pid, &st, 0), pid);
      finished = WIFEXITED(st);
      if (finished) ASSERT_EQ(WEXITSTATUS(st), 0);
      else ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
      // Each file: 'o' old, 'n' new, 't' torn (new bytes from the front, old after).
      std::string seen;
      for (const char* f : kFiles) {
        std::string b = slurp(dir_ / f), o = old_bytes(f), n = new_bytes(f);
        if (b == o) seen += 'o';
        else if (b == n) seen += 'n';
        else if (in_place && b.size() == o.size() && torn(b, n, o))
          seen += 't';
        else seen += '?';
      }
      bool gone = !fs::exists(dir_ / "old.gone");
      static const std::vector<std::string> orders = {"ooo", "noo", "nno", "nnn"};
      static const std::vector<std::string> in_place_orders = {"ooo", "too", "noo", "nto", "nno", "nnt", "nnn"};
      const auto& allowed = in_place ? in_place_orders : orders;
      EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), seen) != allowed.end()) << seen;
      if (gone) {
        EXPECT_EQ(seen, "nnn") << "removed before the set was new";
      }
      if (finished) {
        EXPECT_TRUE(seen == "nnn" && (gone || in_place));
      }
      // Besides the files, only the killed child's temporaries of those not
      // yet renamed (the next save of each removes them).
      int others = 0;
      for (const std::string& n : names_in(dir_)) {
        long owner = 0;
        bool temp = false;
        for (const char* f : kFiles) temp = temp || pc::is_temp_name_of((dir_ / f).string(), n, owner);
        if (temp) {
          EXPECT_EQ(owner, pid) << n;
          EXPECT_FALSE(in_place) << n;
          fs::remove(dir_ / n);
        } else {
          ++others;
        }
      }
      EXPECT_EQ(others, gone ? 3 : 4);
    }
    EXPECT_TRUE(finished) << "the commit never finished";
  }
  ::chmod(dir_.c_str(), 0755);
}

}  // namespace
