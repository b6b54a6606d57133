// The examples of the top README (its `sh` blocks) run as printed: each in a
// fresh directory that holds only what a built checkout has at its top, the
// program under build/.
#include <regex>

#include "e2e/run_tyrax.h"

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

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

}  // namespace
