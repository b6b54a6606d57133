// The plot file named by ESI_PS: the whole name is used, an existing regular
// file of that name is replaced, and nothing else that stands at the name (a
// directory, a pipe, a link to either, a dangling link) is removed or written
// to; the program says it cannot open the plot file and runs on without one.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/run_tyrax.h"
#include "support.h"

namespace {

using e2e::Result;
namespace fs = e2e::fs;

const char* const kRefusal = "Could not open file defined by \"ESI_PS=...\"";
// The start-up notice, a measurement drawn (into the plot file if there is one), Quit.
const char* const kKeys = " mf<Esc>q";

using support::slurp;

// A run with ESI_PS = name and the prolog in the run's directory, plus the files given.
Result run_with_plot(const std::string& name, e2e::Options opt = {}) {
  opt.env["ESI_PS"] = name;
  opt.files["header.ps"] = slurp(fs::path(TYRAX_SOURCE_DIR) / "data/header.ps");
  return e2e::run(kKeys, opt);
}

bool is_plot(const std::string& text) {
  std::string head = slurp(fs::path(TYRAX_SOURCE_DIR) / "data/header.ps");
  return text.compare(0, head.size(), head) == 0 && text.find(" page_size\n") != std::string::npos &&
         text.size() >= 9 && text.compare(text.size() - 9, 9, "showgraf\n") == 0;
}

// A directory of the test's own for what must survive outside the run's directory.
struct Place {
  fs::path dir;
  Place() {
    char tmpl[] = "/tmp/tyrax_plotname_XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~Place() { fs::remove_all(dir); }
};

TEST(PlotFileName, ALongNameIsUsedWholeAndTheFileAtItsCutIsKept) {
  e2e::Options opt = e2e::with_file("measurement-plo", "not a plot\n");
  Result r = run_with_plot("measurement-plot.ps", opt);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(kRefusal), 0) << r.dump();
  EXPECT_EQ(r.file("measurement-plo"), "not a plot\n");
  EXPECT_TRUE(is_plot(r.file("measurement-plot.ps"))) << r.file("measurement-plot.ps");
  e2e::cleanup(r);
}

TEST(PlotFileName, AnExistingFileIsReplacedAndALinkToOneReplacesItsTarget) {
  Place p;
  std::ofstream(p.dir / "target.ps") << "old plot\n";
  fs::create_symlink(p.dir / "target.ps", p.dir / "link.ps");
  for (const fs::path& name : {p.dir / "target.ps", p.dir / "link.ps"}) {
    std::ofstream(p.dir / "target.ps") << "old plot\n";
    Result r = run_with_plot(name.string());
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(kRefusal), 0) << name << r.dump();
    EXPECT_TRUE(is_plot(slurp(p.dir / "target.ps"))) << name;
    EXPECT_TRUE(fs::is_symlink(p.dir / "link.ps"));
    e2e::cleanup(r);
  }
}

// Each of these stands at the name and must be there, unchanged, afterwards.
TEST(PlotFileName, WhatIsNotARegularFileIsRefusedAndKept) {
  Place p;
  const fs::path dir = p.dir / "plots", full = p.dir / "full", fifo = p.dir / "pipe",
                 to_dir = p.dir / "to_dir", dangling = p.dir / "dangling";
  fs::create_directory(dir);
  fs::create_directory(full);
  std::ofstream(full / "a.ps") << "kept\n";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory_symlink(dir, to_dir);
  fs::create_symlink(p.dir / "nowhere.ps", dangling);

  struct Case { const char* what; fs::path name; };
  const Case cases[] = {{"empty directory", dir},    {"directory", full},
                        {"named pipe", fifo},        {"link to a directory", to_dir},
                        {"dangling link", dangling}, {"a name in no directory", p.dir / "none/x.ps"}};
  for (const Case& c : cases) {
    Result r = run_with_plot(c.name.string());
    EXPECT_EQ(r.status, 0) << c.what << r.dump();
    EXPECT_GE(r.count_g(kRefusal), 1) << c.what << r.dump();  // at each start of the terminal
    e2e::cleanup(r);
  }
  EXPECT_TRUE(fs::is_directory(dir) && fs::is_empty(dir));
  EXPECT_EQ(slurp(full / "a.ps"), "kept\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(to_dir) && fs::is_directory(to_dir));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_FALSE(fs::exists(p.dir / "nowhere.ps"));
}

// The name as most users write it: relative to the current directory.
TEST(PlotFileName, ARelativeNameOfADirectoryIsNotRemoved) {
  Place p;
  fs::create_directory(p.dir / "plots");
  Result r = run_with_plot("../" + fs::relative(p.dir / "plots", fs::temp_directory_path()).string());
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_GE(r.count_g(kRefusal), 1) << r.dump();
  EXPECT_TRUE(fs::is_directory(p.dir / "plots"));
  e2e::cleanup(r);
}

}  // namespace
