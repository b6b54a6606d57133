// Saves that cannot be made, in the real program: a full disk (the save's
// test seam TYRAX_SAVE_FAULT makes every write fail as a full disk does) and
// a directory the user may not write. Every save reports its message, the
// system's reason on the line after it, takes one key and runs on; the old
// file stays whole. And the temporary files a killed save left beside a file
// go at its next save, those of a running program and other names stay.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

std::string save(const std::string& name, char f) { return "<Esc>ks" + name + "<Enter>" + f + " "; }

struct Case {
  const char* what;
  std::string keys;     // ends with Quit, so a run that ran on ends with status 0
  std::string message;  // the save's own message, as it always was
  std::string file;     // the file that must stay as it was
  bool emptied = false; // the macro file: its open starts it again, empty
};

// Each save, with "old" in its file beforehand (an existing data or macro
// file is asked about: "y" overwrites).
std::vector<Case> cases() {
  return {
      {"setup", " an7<Enter><Esc>kv xq", " tyxdef.sav open error", "tyxdef.sav"},
      {"data", " mf<Esc>ksd1<Enter>yb <Esc>q", " tyxsa open err", "d1"},
      {"MAT-file", " mf" + save("m1", 'm') + "<Esc>q", " File open error for MATLAB file: m1.mat", "m1.mat"},
      {"macro", " <C-o>r.mac<Enter>y<C-o> <Esc>q", " ERROR: Could not close the macro file", "r.mac", true},
  };
}

const std::string kNoSpace = " No space left on device. Hit any key to continue.";
const std::string kDenied = " Permission denied. Hit any key to continue.";

TEST(SaveFaults, FullDiskIsReportedWithItsReasonAndTheRunGoesOn) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::string old = c.file == "tyxdef.sav" ? setup_33() : "old";
    e2e::Options o = e2e::with_file(c.file, old);
    o.env["TYRAX_SAVE_FAULT"] = std::to_string(ENOSPC);
    Result r = e2e::run(c.keys, o);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_c("tyxwdf err"), 0);
    EXPECT_EQ(r.count_g(c.message), 1) << r.dump();
    EXPECT_EQ(r.count_g(kNoSpace), 1) << r.dump();
    EXPECT_EQ(r.file(c.file), c.emptied ? "" : old);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(r.dir))
      if (e.path().filename().string()[0] == '.') ++entries;
    EXPECT_EQ(entries, 0);  // no temporary file beside it
    e2e::cleanup(r);
  }
}

// A new file in a directory without write permission (refused by its bits,
// for root as well).
TEST(SaveFaults, ReadOnlyDirectoryIsReportedAsPermissionDenied) {
  const std::vector<Case> all = cases();
  for (const Case& c : {all[1], all[2]}) {
    SCOPED_TRACE(c.what);
    std::string keys = c.keys;
    if (std::string(c.what) == "data") keys = " mf" + save("d1", 'b') + "<Esc>q";  // no file there to overwrite
    e2e::Options o;
    o.cwd = "work";
    o.env["TMP"] = "../";
    o.before_start = [](const fs::path& dir) { ::chmod((dir / "work").c_str(), 0555); };
    Result r = e2e::run(keys, o);
    ::chmod((r.dir / "work").c_str(), 0755);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(c.message), 1) << r.dump();
    EXPECT_EQ(r.count_g(kDenied), 1) << r.dump();
    EXPECT_FALSE(fs::exists(r.dir / "work" / c.file));
    e2e::cleanup(r);
  }
}

// A process id no process has: a child's, once it has ended.
pid_t dead_pid() {
  pid_t pid = ::fork();
  if (pid == 0) _exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// sV_setup after a save that was killed before its rename: the stale
// temporary file goes; one of a running process (the init process, always
// there), names that only look like ours and a stale one of another file
// stay.
TEST(SaveFaults, StaleTemporaryFilesGoAtTheNextSave) {
  const std::string dead = std::to_string(dead_pid());
  const std::string stale = ".tyxdef.sav.tyrax-" + dead + "-aB3xY9";
  const std::vector<std::string> kept = {
      ".tyxdef.sav.tyrax-1-aB3xY9",               // a running process
      ".tyxdef.sav.tyrax-" + dead + "-aB3xY",     // five characters
      ".tyxdef.sav.tyrax-" + dead + "-aB3xY9.x",  // something after
      ".tyxdef.sav.tyrax-0" + dead + "-aB3xY9",   // not a process id as we write it
      "tyxdef.sav.tyrax-" + dead + "-aB3xY9",     // no leading dot
      ".tyxdef.sav.tyrix-" + dead + "-aB3xY9",    // not our program
      ".other.sav.tyrax-" + dead + "-aB3xY9",     // another file's
      "tyxdef.sav.aB3xY9",                        // the form of an older save
  };
  e2e::Options o = e2e::with_file("tyxdef.sav", setup_33());
  o.files[stale] = "half";
  for (const std::string& k : kept) o.files[k] = "keep";
  Result r = e2e::run(" an7<Enter><Esc>kv xq", o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 20), "navg           7");
  EXPECT_FALSE(fs::exists(r.dir / stale));
  for (const std::string& k : kept) EXPECT_EQ(r.file(k), "keep") << k;
  e2e::cleanup(r);
}

}  // namespace
