#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "common/program_end.h"
#include "measure/scratch.h"
#include "measure_fixture.h"
#include "pc/keyboard.h"

namespace fs = std::filesystem;

using Scratch = MeasureTest;

namespace {

const std::vector<std::string> kInvalid = {
    "C The path in the environment variable TMP is invalid.",
    "C The current directory will be used for scratch arrays.",
};

using support::slurp;

// Unit 26 holds what is written, survives a rewind, and leaves no name behind.
void check_unit_works(const std::string& where) {
  ASSERT_TRUE(scratch_open(kUnitChirp));
  float a[5] = {1.0f, -2.0f, 3.5f, 0.0f, 1e30f};
  scratch_rewind(kUnitChirp);
  scratch_write(kUnitChirp, a, 5);
  float b[5] = {};
  scratch_rewind(kUnitChirp);
  EXPECT_EQ(scratch_read(kUnitChirp, b, 5), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i], a[i]);
  for (auto& e : fs::directory_iterator(where))
    EXPECT_EQ(e.path().filename().string().find("$$$$$$$"), std::string::npos) << e.path();
  scratch_close(kUnitChirp);
}

}  // namespace

TEST_F(Scratch, UsableDirectoriesAndTheirPrefixes) {
  fs::create_directory("sub");
  fs::create_directory("d234567890123456");
  struct {
    const char* tmp;  // nullptr: unset
    const char* prefix;
    const char* where;  // where the files would be named
  } cases[] = {
      {nullptr, "", "."},
      {"C:", "C:", "."},  // a drive letter gets no separator
      {"sub", "sub/", "sub"},
      {"sub/", "sub/", "sub"},
      {"./sub\\", "./sub\\", "."},  // "\" counts as a separator as it stands
      {"d234567890123456xyz", "d234567890123456/", "d234567890123456"},  // cut, then 17
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmp ? c.tmp : "(unset)");
    reset_program_state();
    if (c.tmp)
      setenv("TMP", c.tmp, 1);
    else
      unsetenv("TMP");
    start_pc("");
    TYXTMP();
    EXPECT_EQ(trace(), std::vector<std::string>{});
    EXPECT_EQ(scrdir.ltmp, int(std::string(c.prefix).size()));
    EXPECT_EQ(std::string(scrdir.tmpdir.view().substr(0, scrdir.ltmp)), c.prefix);
    if (scrdir.ltmp > 0) {
      EXPECT_EQ(std::string(scrdir.tmpname(2).view()), std::string("$$$$$$$2.tmp") + '\0' + "   ");
    }
    check_unit_works(c.where);
    EXPECT_EQ(entries("sub").size(), 0u);
    pc::pc_finish();
  }
}

TEST_F(Scratch, MissingDirectoryFallsBackAfterThePause) {
  setenv("TMP", "no/such/dir/for/tyrax", 1);  // longer than 16: shown cut
  start_pc("a<Up><Enter>");
  TYXTMP();
  std::vector<std::string> want = kInvalid;
  want.push_back("C TMP = no/such/dir/for/");
  want.push_back("C Press Enter to Continue.");
  EXPECT_EQ(trace(), want);
  EXPECT_EQ(scrdir.ltmp, 0);
  EXPECT_THROW(pc::key_waiting(), ProgramEnd);  // waited up to the Enter, took it
  pc::pc_finish();
  check_unit_works(".");
}

TEST_F(Scratch, PlantedLinksAndFilesAreNeitherFollowedNorClobbered) {
  fs::create_directory("sub");
  { std::ofstream("victim") << "keep"; }
  { std::ofstream("sub/$$$$$$$2.tmp") << "planted"; }
  fs::create_symlink("../victim", "sub/$$$$$$$1.tmp");
  fs::create_symlink("../created-through-link", "sub/$$$$$$$3.tmp");
  setenv("TMP", "sub", 1);
  start_pc("");
  TYXTMP();
  EXPECT_EQ(trace(), std::vector<std::string>{});  // the directory is still good
  EXPECT_EQ(scrdir.ltmp, 4);

  float a[3] = {1, 2, 3};
  for (int u : {kUnitChirp, kUnitXa, kUnitXb}) {
    ASSERT_TRUE(scratch_open(u)) << u;
    scratch_write(u, a, 3);
  }
  EXPECT_EQ(slurp("victim"), "keep");
  EXPECT_EQ(slurp("sub/$$$$$$$2.tmp"), "planted");
  EXPECT_FALSE(fs::exists("created-through-link"));
  EXPECT_TRUE(fs::is_symlink("sub/$$$$$$$1.tmp"));
  EXPECT_EQ(entries("sub").size(), 3u);  // only what was planted
}

TEST_F(Scratch, RecordsRewriteAndReadBack) {
  ASSERT_TRUE(scratch_open(kUnitXa));
  std::vector<float> big(16386), small = {4.0f, 5.0f};
  for (int i = 0; i < 16386; ++i) big[i] = float(i) * 0.5f;
  scratch_write(kUnitXa, big.data(), 16386);
  scratch_rewind(kUnitXa);
  scratch_write(kUnitXa, small.data(), 2);  // a shorter record ends the file
  std::vector<float> got(16386, -1.0f);
  scratch_rewind(kUnitXa);
  EXPECT_EQ(scratch_read(kUnitXa, got.data(), -1), 2);
  EXPECT_EQ(got[0], 4.0f);
  EXPECT_EQ(got[1], 5.0f);
  EXPECT_EQ(got[2], -1.0f);
  scratch_rewind(kUnitXa);
  EXPECT_EQ(scratch_read(kUnitXa, got.data(), 1), 2);  // fewer values than the record holds
  // More than the record holds, or past its end, is a run-time error.
  scratch_rewind(kUnitXa);
  EXPECT_THROW(scratch_read(kUnitXa, got.data(), 3), ProgramEnd);
  EXPECT_THROW(scratch_read(kUnitXa, got.data(), 1), ProgramEnd);
  scratch_close(kUnitXa);
  EXPECT_FALSE(scratch_is_open(kUnitXa));
  EXPECT_THROW(scratch_rewind(kUnitXa), ProgramEnd);
  EXPECT_EQ(entries().size(), 0u);
}

// The value is shown as its 16 characters, blanks included, on the console.
TEST_F(Scratch, ShortMissingDirectoryIsShownPaddedToSixteen) {
  setenv("TMP", "nodir", 1);
  start_pc("<Enter>");
  ::testing::internal::CaptureStdout();
  TYXTMP();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\nTMP = nodir           \nPress Enter to Continue.\n"), std::string::npos) << out;
  EXPECT_EQ(scrdir.ltmp, 0);
}

namespace {

// Planted in sub/ (the scratch directory TMP=sub gives), each with what the
// start must do with it.
struct Planted {
  const char* name;
  const char* text;  // nullptr: a symbolic link to "victim"
  bool stale;        // removed at the start
};

}  // namespace

// What a killed run leaves (an empty file of a scratch name, unlocked) goes at
// the next start; a file some running program holds locked, one with
// contents, a link, and names that are not ours stay.
TEST_F(Scratch, StaleScratchFilesGoAtStart) {
  const Planted planted[] = {
      {"$$$$$$$1.tmp", "", true},
      {"$$$$$$$3.tmpAb12Cd", "", true},  // the unique name beside a taken one
      {"$$$$$$$2.tmp", "", false},       // held: locked below, as a running program holds it
      {"$$$$$$$3.tmp", "data", false},   // not empty: no scratch file of a killed run
      {"$$$$$$$2.tmpAb12C", "", false},  // five characters
      {"$$$$$$$2.tmpAb12Cd.x", "", false},
      {"$$$$$$$4.tmp", "", false},
      {"x$$$$$$$1.tmp", "", false},
      {"$$$$$$$1.tmpAb12Cd", nullptr, false},
  };
  fs::create_directory("sub");
  { std::ofstream("victim") << ""; }
  for (const Planted& p : planted) {
    if (p.text)
      std::ofstream(std::string("sub/") + p.name) << p.text;
    else
      fs::create_symlink("../victim", std::string("sub/") + p.name);
  }
  int held = ::open("sub/$$$$$$$2.tmp", O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  setenv("TMP", "sub", 1);
  start_pc("");
  TYXTMP();
  scratch_remove_stale();
  ::close(held);
  for (const Planted& p : planted)
    EXPECT_EQ(fs::exists(fs::symlink_status(std::string("sub/") + p.name)), !p.stale) << p.name;
  EXPECT_TRUE(fs::exists("victim"));
}

// Runs killed at random moments while they make, use and close scratch
// files (the MAT export's pair): after each, the next start leaves no
// scratch file behind. The count of runs is bounded; where the kills land
// depends on the machine's load, never the outcome.
TEST_F(Scratch, KilledRunsLeaveNothingAfterTheNextStart) {
  fs::create_directory("sub");
  setenv("TMP", "sub", 1);
  start_pc("");
  TYXTMP();
  ASSERT_EQ(scrdir.ltmp, 4);
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> wait_us(0, 3000);
  int left_behind = 0;
  for (int run = 0; run < 100; ++run) {
    pid_t pid = ::fork();
    if (pid == 0) {
      float a[4] = {1, 2, 3, 4};
      for (;;) {
        if (!scratch_open(kUnitXa) || !scratch_open(kUnitXb)) _exit(1);
        scratch_write(kUnitXa, a, 4);
        scratch_write(kUnitXb, a, 4);
        scratch_close(kUnitXa);
        scratch_close(kUnitXb);
      }
    }
    ::usleep(static_cast<useconds_t>(wait_us(gen)));
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the run stopped by itself";
    left_behind += static_cast<int>(entries("sub").size());
    scratch_remove_stale();
    EXPECT_EQ(entries("sub"), std::vector<std::string>{}) << "run " << run;
  }
  // How often a kill found a name (printed, not asserted: it depends on timing).
  std::printf("%d of 100 killed runs left a scratch name\n", left_behind);
}
