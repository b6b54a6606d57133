// The examples of the top README (its `sh` blocks) run as printed: each in a
// fresh directory that holds only what a built checkout has at its top, the
// program under build/; and all of them in order in one such directory, twice,
// as a reader trying them one after another would.
#include <regex>
#include <set>

#include "e2e/run_tyrax.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> sh_blocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  std::istringstream in(markdown);
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```sh") {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
#ifndef TYRAX_PYTHON_MODULE
      // A build without the Python module (the sanitizer build's) has no
      // module for the examples that import it.
      if (block.find("PYTHONPATH=build/python") != std::string::npos) continue;
#endif
      blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  EXPECT_FALSE(inside) << "a block without its end";
  return blocks;
}

// Runs the shell text in dir with a plain environment; the exit status.
int run_sh(const fs::path& dir, const std::string& text) {
  std::ofstream(dir / "example.sh") << text;
  std::string cmd = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin HOME='" + dir.string() +
                    "' sh -e example.sh > out.txt 2>&1 < /dev/null";
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

using support::slurp;

TEST(ReadmeExamples, RunAsPrinted) {
  std::vector<std::string> blocks = sh_blocks(slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md"));
  ASSERT_FALSE(blocks.empty()) << "README.md has no sh example";
  int n = 0;
  for (const std::string& block : blocks) {
    SCOPED_TRACE(block);
    fs::path dir = fs::temp_directory_path() / ("tyrax_readme_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directory_symlink(fs::path(TYRAX_BIN).parent_path(), dir / "build");
    EXPECT_EQ(run_sh(dir, block), 0) << slurp(dir / "out.txt");
    // What the example says it leaves: the pictures and the trace it names.
    std::smatch m;
    if (std::regex_search(block, m, std::regex("TYRAX_SHOTS=(\\S+)"))) {
      fs::path shots = dir / m[1].str();
      EXPECT_TRUE(fs::exists(shots / "final.png")) << "no final picture";
      const std::regex shot("<Shot ([^>]+)>");
      for (auto it = std::sregex_iterator(block.begin(), block.end(), shot); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(fs::exists(shots / ((*it)[1].str() + ".png"))) << (*it)[1];
    }
    if (std::regex_search(block, m, std::regex("TYRAX_TRACE=(\\S+)"))) {
      EXPECT_GT(fs::file_size(dir / m[1].str()), 0u) << "an empty trace";
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }
}

// The files of dir a block names: its words that are file names there (`lp`,
// `lp.frd`, `driver.json`), leaving out assignments (`lp=2000` of a device).
std::set<std::string> named_files(const fs::path& dir, const std::string& block) {
  std::set<std::string> names;
  std::istringstream in(block);
  std::string w;
  while (in >> w) {
    if (w.find_first_of("=/<$") != std::string::npos) continue;
    if (fs::is_regular_file(fs::symlink_status(dir / w))) names.insert(w);
  }
  return names;
}

// What a second round meets: the files of the first (a saved name the key
// script would be asked to overwrite, an output a converter would read in
// place of the new one). Every block ends with status 0 both times, and in
// the second round every file of the directory the block names was written
// again by it, none left from the first.
TEST(ReadmeExamples, RunInOrderInOneDirectoryTwice) {
  std::vector<std::string> blocks = sh_blocks(slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md"));
  ASSERT_FALSE(blocks.empty()) << "README.md has no sh example";
  fs::path dir = fs::temp_directory_path() / ("tyrax_readme_" + std::to_string(::getpid()) + "_one");
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directory_symlink(fs::path(TYRAX_BIN).parent_path(), dir / "build");
  for (int round = 1; round <= 2; ++round) {
    for (std::size_t n = 0; n < blocks.size(); ++n) {
      SCOPED_TRACE("round " + std::to_string(round) + ", example " + std::to_string(n + 1) + ":\n" + blocks[n]);
      // The time the file system gives a file written now (its own clock's grain).
      std::ofstream(dir / "start.mark") << n;
      const auto start = fs::last_write_time(dir / "start.mark");
      ASSERT_EQ(run_sh(dir, blocks[n]), 0) << slurp(dir / "out.txt");
      if (round == 1) continue;
      for (const std::string& name : named_files(dir, blocks[n]))
        EXPECT_GE(fs::last_write_time(dir / name), start) << name << " is the first round's";
    }
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
