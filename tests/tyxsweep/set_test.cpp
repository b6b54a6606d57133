// The real tyxsweep's set of files as a whole: a rerun with fewer harmonics
// takes the earlier ones away, a full disk in a directory that takes no new
// file changes nothing, and a kill at any point of the writing leaves either
// a whole set (every member's two run marks the same) or one a reader can
// tell is not (the marks differ), as README's "tyxsweep" says. The marks are
// read here by the formats' own rules (lines, RIFF chunks, PNG chunks).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  bool killed = false;
  std::string out, err;
};

// tyxsweep with args in dir, with a plain environment and these variables;
// its own output goes beside the directory, which may take no new file.
Ran tyxsweep(const fs::path& dir, const std::map<std::string, std::string>& env, const std::string& args) {
  std::string vars;
  for (const auto& [k, v] : env) vars += k + "='" + v + "' ";
  const fs::path log = dir.string() + ".log";
  std::string cmd = "cd '" + dir.string() + "' && exec env -i PATH=/usr/bin:/bin " + vars + TYXSWEEP_BIN " " +
                    args + " >'" + log.string() + ".out' 2>'" + log.string() + ".err'";
  int st = std::system(cmd.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.killed = (WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) || r.status == 128 + SIGKILL;
  r.out = support::slurp(log.string() + ".out");
  r.err = support::slurp(log.string() + ".err");
  return r;
}

std::map<std::string, std::string> model(const std::string& dut) { return {{"TYRAX_ADC", "model"}, {"TYRAX_DUT", dut}}; }

// The files of the set OUT = m in dir, by name, with their bytes.
std::map<std::string, std::string> set_in(const fs::path& dir) {
  std::map<std::string, std::string> s;
  std::vector<std::string> names{"m.ir.wav", "m.frd", "m.csv", "m.png"};
  for (int k = 2; k <= 9; ++k) names.push_back("m.h" + std::to_string(k) + ".frd");
  for (const std::string& n : names)
    if (fs::exists(dir / n)) s[n] = support::slurp(dir / n);
  return s;
}

void put_back(const fs::path& dir, const std::map<std::string, std::string>& set) {
  for (const auto& [n, b] : set_in(dir)) fs::remove(dir / n);
  for (const auto& [n, b] : set) support::write_file(dir / n, b);
}

std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint32_t be32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

struct Marks {
  std::string first, last;  // the run named at the start and at the end; "" when not there
};

// A text form's marks: the first line starting with `head` (FRD: the first
// line; CSV: the one after the header row) and the last line.
Marks text_marks(const std::string& bytes, const std::string& head, const std::string& tail, int line) {
  std::vector<std::string> l = support::lines_of(bytes);
  Marks m;
  if (static_cast<int>(l.size()) > line && l[line].rfind(head, 0) == 0) m.first = l[line].substr(head.size());
  if (!l.empty() && l.back().rfind(tail, 0) == 0 && bytes.back() == '\n') m.last = l.back().substr(tail.size());
  return m;
}

// A WAV's: the INFO comments of its first and last chunks.
Marks wav_marks(const std::string& b) {
  std::vector<std::string> comments;  // per chunk: its ICMT text, or ""
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = le32(b, at + 4);
    if (at + 8 + size > b.size()) return {};
    std::string c;
    if (b.compare(at, 4, "LIST") == 0 && size >= 12 && b.compare(at + 8, 8, "INFOICMT") == 0) {
      c = b.substr(at + 20, std::min<std::size_t>(le32(b, at + 16), size - 12));
      while (!c.empty() && c.back() == '\0') c.pop_back();
    }
    comments.push_back(c);
    at += 8 + size + (size & 1);
  }
  Marks m;
  if (comments.empty()) return m;
  if (comments.front().rfind("run: ", 0) == 0) m.first = comments.front().substr(5);
  if (comments.back().rfind("end of run: ", 0) == 0) m.last = comments.back().substr(12);
  return m;
}

// A PNG's: the tEXt chunks right after IHDR and right before IEND.
Marks png_marks(const std::string& b) {
  std::vector<std::pair<std::string, std::string>> chunks;  // type, data
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint32_t len = be32(b, at);
    if (at + 12 + len > b.size()) return {};
    chunks.emplace_back(b.substr(at + 4, 4), b.substr(at + 8, len));
    at += 12 + len;
  }
  Marks m;
  if (chunks.size() < 4 || chunks.front().first != "IHDR" || chunks.back().first != "IEND") return m;
  auto text = [](const std::pair<std::string, std::string>& c, const std::string& key) {
    return c.first == "tEXt" && c.second.rfind(key + '\0', 0) == 0 ? c.second.substr(key.size() + 1) : std::string();
  };
  m.first = text(chunks[1], "run");
  m.last = text(chunks[chunks.size() - 2], "end of run");
  return m;
}

Marks marks(const std::string& name, const std::string& bytes) {
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".frd") == 0) return text_marks(bytes, "* run: ", "* end of run: ", 0);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) return text_marks(bytes, "# run: ", "# end of run: ", 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) return wav_marks(bytes);
  return png_marks(bytes);
}

// The run a set is whole of: every member's two marks name it; "" when the
// set is mixed or a member torn.
std::string whole_run(const std::map<std::string, std::string>& set) {
  std::string run;
  for (const auto& [n, b] : set) {
    Marks m = marks(n, b);
    if (m.first.empty() || m.first != m.last || (!run.empty() && m.first != run)) return "";
    run = m.first;
  }
  return run;
}

// A text form without its two marks.
std::string unmarked(const std::string& bytes) {
  std::string s;
  for (const std::string& l : support::lines_of(bytes))
    if (l.rfind("* run: ", 0) != 0 && l.rfind("* end of run: ", 0) != 0 && l.rfind("# run: ", 0) != 0 &&
        l.rfind("# end of run: ", 0) != 0)
      s += l + "\n";
  return s;
}

// Every member carries its run at both ends, and a run's id is its own.
TEST(TyxsweepSet, EveryMemberCarriesTheRun) {
  support::ScratchDir dir("tyxsweep_set");
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 m").status, 0);
  std::map<std::string, std::string> first = set_in(dir.path());
  ASSERT_EQ(first.size(), 8u);
  for (const auto& [n, b] : first) {
    Marks m = marks(n, b);
    EXPECT_FALSE(m.first.empty()) << n;
    EXPECT_EQ(m.first, m.last) << n;
  }
  const std::string run = whole_run(first);
  ASSERT_FALSE(run.empty());
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 m").status, 0);
  const std::string again = whole_run(set_in(dir.path()));
  EXPECT_FALSE(again.empty());
  EXPECT_NE(again, run) << "two runs share an id";
}

// K = 5, then K = 2: the set is the new one alone, h3 .. h5 gone; a file of
// such a name that is not of the set (no tyxsweep comment naming OUT) stays.
// In a directory that takes no change the earlier harmonics cannot go: the
// run is refused naming the first, every file as it was.
TEST(TyxsweepSet, ARerunWithFewerHarmonicsReplacesTheSetWhole) {
  support::ScratchDir dir("tyxsweep_set");
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 m").status, 0);
  support::write_file(dir / "m.h7.frd", "my own notes\n");
  Ran r = tyxsweep(dir.path(), model("poly=0.01,0.001"), "--seconds 0.5 --harmonics 2 m");
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> now = set_in(dir.path());
  std::vector<std::string> names;
  for (const auto& [n, b] : now) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"m.csv", "m.frd", "m.h2.frd", "m.h7.frd", "m.ir.wav", "m.png"}));
  EXPECT_EQ(now["m.h7.frd"], "my own notes\n");
  now.erase("m.h7.frd");
  EXPECT_FALSE(whole_run(now).empty());

  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 m").status, 0);
  std::map<std::string, std::string> before = set_in(dir.path());
  ::chmod(dir.path().c_str(), 0555);
  Ran ro = tyxsweep(dir.path(), model("poly=0.01,0.001"), "--seconds 0.5 --harmonics 2 m");
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(ro.status, 1);
  EXPECT_EQ(ro.err.substr(ro.err.find("tyxsweep: m.")), "tyxsweep: m.h3.frd: not removed (Permission denied)\n");
  EXPECT_TRUE(set_in(dir.path()) == before) << "a file changed";
}

// A directory that takes no new file and a full disk at the third file:
// room for every rewrite is had before any begins, so nothing changes.
TEST(TyxsweepSet, AFullDiskInPlaceChangesNothing) {
  support::ScratchDir dir("tyxsweep_set");
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 m").status, 0);
  std::map<std::string, std::string> before = set_in(dir.path());
  std::map<std::string, std::string> env = model("poly=0.01,0.001");
  env["TYRAX_SAVE_FAULT"] = "28";
  env["TYRAX_SAVE_FAULT_AT"] = "3";
  ::chmod(dir.path().c_str(), 0555);
  Ran r = tyxsweep(dir.path(), env, "--seconds 0.5 m");
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.find("tyxsweep: m.")), "tyxsweep: m.h2.frd: not written (No space left on device)\n");
  for (const auto& [n, b] : before) EXPECT_TRUE(support::slurp(dir / n) == b) << n << " changed";
}

// A kill (SIGKILL) at every point of the writing: what is left is the
// earlier set whole, the new set whole, or a set whose marks do not agree.
// In a directory that takes temporaries the points are the renames and the
// removal of the harmonics the new set has not; in one that takes no new
// file, the pieces of each rewrite in place.
TEST(TyxsweepSet, AKillAtAnyPointLeavesAWholeSetOrOneThatSaysItIsNot) {
  const std::string new_args = "--seconds 0.5 --harmonics 2 m", dut = "poly=0.01,0.001";
  // The new set's text as a whole run writes it, the marks aside.
  support::ScratchDir ref("tyxsweep_set");
  ASSERT_EQ(tyxsweep(ref.path(), model(dut), new_args).status, 0);
  const std::map<std::string, std::string> fresh = set_in(ref.path());
  for (bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "renamed");
    support::ScratchDir dir("tyxsweep_set");
    // In place the earlier set has K = 2 as well: its h3 .. h5 could not go.
    ASSERT_EQ(tyxsweep(dir.path(), {}, in_place ? "--seconds 0.5 --harmonics 2 m" : "--seconds 0.5 m").status, 0);
    const std::map<std::string, std::string> old = set_in(dir.path());
    const std::string old_run = whole_run(old);
    ASSERT_FALSE(old_run.empty());
    int mixed = 0, points = 0;
    for (int at = 1;; ++at) {
      SCOPED_TRACE("kill point " + std::to_string(at));
      ASSERT_LT(at, 400) << "the run never finished";
      put_back(dir.path(), old);
      for (const auto& e : fs::directory_iterator(dir.path())) ASSERT_EQ(e.path().filename().string()[0] == '.', false)
          << "left: " << e.path();
      if (in_place) ::chmod(dir.path().c_str(), 0555);
      std::map<std::string, std::string> env = model(dut);
      env["TYRAX_SAVE_KILL_AT"] = std::to_string(at);
      Ran r = tyxsweep(dir.path(), env, new_args);
      ::chmod(dir.path().c_str(), 0755);
      // The temporaries a kill leaves are the next save's to remove.
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string()[0] == '.') fs::remove(e.path());
      const std::map<std::string, std::string> left = set_in(dir.path());
      const std::string run = whole_run(left);
      if (!r.killed) {
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(run.empty());
        ASSERT_NE(run, old_run);
        break;
      }
      ++points;
      if (run.empty()) {
        ++mixed;  // the marks tell: a reader does not take it for a set
      } else if (run == old_run) {
        EXPECT_TRUE(left == old) << "the earlier run's marks on changed files";
      } else {
        ASSERT_EQ(left.size(), fresh.size()) << "a whole new set with members missing or left over";
        for (const auto& [n, b] : fresh) {
          ASSERT_TRUE(left.count(n)) << n;
          if (n.size() > 4 && (n.substr(n.size() - 4) == ".frd" || n.substr(n.size() - 4) == ".csv")) EXPECT_EQ(unmarked(left.at(n)), unmarked(b)) << n;
          else EXPECT_EQ(left.at(n).size(), b.size()) << n;
        }
      }
    }
    EXPECT_GT(points, in_place ? 8 : 5);
    EXPECT_GT(mixed, 0) << "no kill fell between two members: nothing was tested";
  }
}

}  // namespace
