// The command-line conventions of every program, on the real binaries:
// --help lists every option of the parser's table, --version the one
// version, --opt=value is --opt value, an unknown option ends with 2 naming
// it; the manual pages and the completions list the same options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/cli.h"
#include "support.h"
#include "tyxconv/cli.h"
#include "tyxlive/options.h"
#include "tyxroom/run.h"
#include "tyxspin/run.h"
#include "tyxsweep/options.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran sh(const fs::path& dir, const std::string& cmd) {
  std::string full = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin SOURCE_DATE_EPOCH=0 " + cmd +
                     " >run.out 2>run.err </dev/null";
  int st = std::system(full.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "run.out");
  r.err = support::slurp(dir / "run.err");
  fs::remove(dir / "run.out");
  fs::remove(dir / "run.err");
  return r;
}

struct Prog {
  const char* bin;
  const cli::Program* table;
};
const Prog kProgs[] = {{TYXCONV_BIN, &kConvCli}, {TYXSWEEP_BIN, &kSweepCli}, {TYXROOM_BIN, &kRoomCli},
                       {TYXSPIN_BIN, &kSpinCli},
                       {TYXLIVE_BIN, &kLiveCli}};

// The option names a text lists at the starts of its lines, by the pattern.
std::set<std::string> listed(const std::string& text, const std::regex& line) {
  std::set<std::string> s;
  for (const std::string& l : support::lines_of(text)) {
    std::smatch m;
    if (std::regex_search(l, m, line)) s.insert(m[1]);
  }
  return s;
}

std::set<std::string> table_names(const cli::Program& p) {
  std::vector<std::string> v = cli::option_names(p);
  return {v.begin(), v.end()};
}

TEST(Conventions, HelpVersionAndUnknownOptionOfEveryProgram) {
  support::ScratchDir dir("conv");
  for (const Prog& p : kProgs) {
    SCOPED_TRACE(p.table->name);
    Ran h = sh(dir.path(), std::string(p.bin) + " --help");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(listed(h.out, std::regex("^  (--[a-z-]+)")), table_names(*p.table)) << h.out;
    for (const char* part : {"\nEnvironment:\n", "\nExit status:\n", "\nExample:\n"})
      EXPECT_NE(h.out.find(part), std::string::npos) << part;
    for (const cli::Option& o : p.table->options)
      if (*o.deflt) {
        EXPECT_NE(h.out.find(std::string("(default ") + o.deflt + ")"), std::string::npos) << o.name;
      }

    Ran v = sh(dir.path(), std::string(p.bin) + " --version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string(p.table->name) + " (Tyrax) " + cli::version() + "\n");

    Ran u = sh(dir.path(), std::string(p.bin) + " --frobnicate=2 x");
    EXPECT_EQ(u.status, 2);
    EXPECT_EQ(u.err, std::string(p.table->name) + ": --frobnicate: unknown option (see " + p.table->name + " --help)\n");
    EXPECT_EQ(u.out, "");
  }
  EXPECT_EQ(support::names_in(dir.path()), std::vector<std::string>{});
}

// tyrax: --help and --version print and end; any other argument is ignored,
// as it always was (the run below reads its keys and quits with 0).
TEST(Conventions, TyraxHelpVersionAndIgnoredArguments) {
  support::ScratchDir dir("conv");
  Ran v = sh(dir.path(), TYRAX_BIN " --version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("tyrax (Tyrax) ") + cli::version() + "\n");
  Ran h = sh(dir.path(), TYRAX_BIN " --help");
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out.rfind("usage: tyrax\n", 0), 0u) << h.out;
  for (const char* var : {"ESI ", "ESI_PS", "TMP ", "TYRAX_ADC", "TYRAX_UI", "TYRAX_KEYS"})
    EXPECT_NE(h.out.find(std::string("\n  ") + var), std::string::npos) << var;
  EXPECT_EQ(support::names_in(dir.path()), std::vector<std::string>{});  // no setup or scratch file

  support::write_file(dir / "keys.txt", " q");
  Ran q = sh(dir.path(), "TMP=. ESI=vga TYRAX_UI=headless TYRAX_KEYS=keys.txt " TYRAX_BIN " --bogus extra -x");
  EXPECT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(q.err, "");
}

TEST(Conventions, FpucheckKeepsItsAnswerWhateverItIsGiven) {
  support::ScratchDir dir("conv");
  Ran plain = sh(dir.path(), FPUCHECK_BIN);
  for (const char* args : {" --help", " --version", " --bogus x"}) {
    Ran r = sh(dir.path(), std::string(FPUCHECK_BIN) + args);
    EXPECT_EQ(r.status, plain.status) << args;
    EXPECT_EQ(r.out + r.err, "") << args;
  }
}

// A file's bytes with tyxsweep's run id (unique to each run by design) as
// "ID"; a PNG as its chunks without their checksums, which cover the id.
std::string without_run_id(const std::string& name, const std::string& bytes) {
  static const std::regex id("[0-9]{8}T[0-9]{6}Z-[0-9]+-[a-z0-9]+");
  if (name.size() < 4 || name.substr(name.size() - 4) != ".png") return std::regex_replace(bytes, id, "ID");
  std::string out = bytes.substr(0, 8);
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    const std::size_t len = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    if (at + 12 + len > bytes.size()) return bytes;  // not a PNG: as it is
    std::string chunk = bytes.substr(at + 4, 4 + len);
    out += chunk.rfind("IDAT", 0) == 0 ? chunk : std::regex_replace(chunk, id, "ID");
    at += 12 + len;
  }
  return out;
}

// The same command with --opt=value and with --opt value writes the same
// bytes, each run in a folder of its own with the same inputs.
TEST(Conventions, EqualsFormGivesTheSameBytes) {
  support::ScratchDir dir("conv");
  ASSERT_EQ(sh(dir.path(), TYXSWEEP_BIN " --seconds 0.3 --tail 0.2 --from 100 in").status, 0);
  // A directivity set of that one response at every angle.
  fs::create_directory(dir / "set");
  for (char orbit : {'H', 'V'})
    for (int deg = -170; deg <= 180; deg += 10)
      if (orbit == 'H' || (deg != 0 && deg != 180))
        fs::copy_file(dir / "in.frd", dir / "set" / ("spk_" + std::string(1, orbit) + std::to_string(deg) + ".frd"));
  auto files_of = [&](const fs::path& d) {
    std::vector<std::pair<std::string, std::string>> v;
    for (const std::string& n : support::names_in(d)) v.emplace_back(n, without_run_id(n, support::slurp(d / n)));
    return v;
  };
  struct Case {
    std::string bin, spaced, equals;
  };
  const Case cases[] = {
      {TYXSWEEP_BIN, "--seconds 0.3 --tail 0.2 --from 100 --harmonics 3 --channel a s",
       "--seconds=0.3 --tail=0.2 --from=100 --harmonics=3 --channel=a s"},
      {TYXSWEEP_BIN, "--level 0.5 --rate 44100 --to 8000 -- s", "--level=0.5 --rate=44100 --to=8000 -- s"},
      {TYXROOM_BIN, "--bands 3 --from 500 --to 2000 --channel 1 --filters f in.ir.wav r",
       "--bands=3 --from=500 --to=2000 --channel=1 --filters=f in.ir.wav r"},
      {TYXCONV_BIN, "in.frd --csv c.csv --smooth 1/3", "in.frd --csv=c.csv --smooth=1/3"},
      {TYXCONV_BIN, "in.frd --png p.png --channel a", "in.frd --png=p.png --channel=a"},
      {TYXSPIN_BIN, "--from 200 --to 8000 --smooth 1/3 set s", "--from=200 --to=8000 --smooth=1/3 set s"},
      {TYXSPIN_BIN, "--to 5000 -- set s", "--to=5000 -- set s"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spaced);
    const fs::path da = dir / ("a" + std::to_string(n)), db = dir / ("b" + std::to_string(n));
    ++n;
    for (const fs::path& d : {da, db}) {
      fs::create_directory(d);
      for (const char* in : {"in.frd", "in.ir.wav"}) fs::copy_file(dir / in, d / in);
      fs::copy(dir / "set", d / "set");
    }
    Ran a = sh(da, c.bin + " " + c.spaced);
    Ran b = sh(db, c.bin + " " + c.equals);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.err, b.err);
    EXPECT_EQ(without_run_id("", a.out), without_run_id("", b.out));
    auto fa = files_of(da), fb = files_of(db);
    EXPECT_GT(fa.size(), 2u);  // something was written beside the inputs
    EXPECT_TRUE(fa == fb);
  }
}

// The manual pages and the bash completions list the options of the table,
// no more and no fewer.
TEST(Conventions, ManualPagesAndCompletionsListTheTable) {
  const fs::path src = TYRAX_SOURCE_DIR;
  for (const Prog& p : kProgs) {
    SCOPED_TRACE(p.table->name);
    const std::string man = support::slurp(src / "man" / (std::string(p.table->name) + ".1"));
    std::set<std::string> in_man;
    std::vector<std::string> lines = support::lines_of(man);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == ".TP" && lines[i + 1].rfind("\\fB\\-\\-", 0) == 0) {
        std::smatch m;
        std::string l = lines[i + 1];
        if (std::regex_search(l, m, std::regex(R"(^\\fB((\\-)+[a-z\\-]+)\\fR)"))) {
          std::string name = std::regex_replace(std::string(m[1]), std::regex(R"(\\-)"), "-");
          in_man.insert(name);
        }
      }
    EXPECT_EQ(in_man, table_names(*p.table)) << man;
    const std::string comp = support::slurp(src / "completion" / p.table->name);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(comp, m, std::regex("compgen -W \"(--[^\"]*)\"")));
    std::set<std::string> in_comp;
    std::string words = m[1];
    for (std::size_t b = 0, e; b < words.size(); b = e + 1) {
      e = words.find(' ', b);
      if (e == std::string::npos) e = words.size();
      in_comp.insert(words.substr(b, e - b));
    }
    EXPECT_EQ(in_comp, table_names(*p.table));
  }
  const std::string tyrax_man = support::slurp(src / "man" / "tyrax.1");
  EXPECT_NE(tyrax_man.find("\\fB\\-\\-help\\fR"), std::string::npos);
  EXPECT_NE(tyrax_man.find("\\fB\\-\\-version\\fR"), std::string::npos);
  EXPECT_TRUE(fs::exists(src / "man" / "fpucheck.1"));
}

}  // namespace
