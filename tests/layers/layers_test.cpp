// The folders of src/ include one another only as src/layers.txt allows, the
// window, image and sound-server headers stay in the files that wrap them,
// each folder's README names the folders it may use, and only the files
// src/layers.txt names read the state blocks by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

using Rules = std::map<std::string, std::set<std::string>>;

// The "blocks = a/ b/c.cpp ..." lines: the files (a folder/ for all of its
// files) that may name the state blocks.
constexpr std::string_view kBlocksKey = "blocks =";

// "folder: a b c" lines; '#' starts a comment. A malformed line is a finding.
// The "blocks =" lines go to blocks.
Rules read_rules(const fs::path& file, std::vector<std::string>& findings,
                 std::set<std::string>* blocks = nullptr) {
  Rules rules;
  std::ifstream in(file);
  if (!in) findings.push_back(file.string() + ": cannot be read");
  std::string line;
  for (int no = 1; std::getline(in, line); ++no) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (line.starts_with(kBlocksKey)) {
      std::istringstream rest(line.substr(kBlocksKey.size()));
      for (std::string f; rest >> f;)
        if (blocks) blocks->insert(f);
      continue;
    }
    std::size_t colon = line.find(':');
    std::istringstream head(line.substr(0, colon));
    std::string folder;
    head >> folder;
    if (colon == std::string::npos || folder.empty()) {
      findings.push_back(file.string() + ":" + std::to_string(no) + ": not a \"folder: folders\" line");
      continue;
    }
    std::istringstream rest(line.substr(colon + 1));
    std::set<std::string>& uses = rules[folder];
    for (std::string used; rest >> used;) uses.insert(used);
  }
  return rules;
}

// Every #include "x/..." of a file in src/<folder>/ must name the folder
// itself or one it may use; a folder without a rule is a finding too.
std::vector<std::string> check_includes(const fs::path& src, const Rules& rules) {
  std::vector<std::string> findings;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    fs::path rel = fs::relative(f, src);
    std::string folder = rel.begin()->string();
    std::string name = "src/" + rel.string();
    auto rule = rules.find(folder);
    if (rule == rules.end()) {
      findings.push_back(name + ": folder \"" + folder + "\" has no line in src/layers.txt");
      continue;
    }
    std::ifstream in(f);
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
      std::size_t at = line.find_first_not_of(" \t");
      if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
      std::size_t q = line.find_first_of("\"<", at + 8);
      if (q == std::string::npos) continue;
      std::size_t end = line.find_first_of("\">", q + 1);
      std::string target = line.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
      std::string where = name + ":" + std::to_string(no) + ": ";
      if (line[q] == '<') {
        bool sdl = target.starts_with("SDL");
        bool png = target == "png.h";
        bool sound = target.starts_with("jack/") || target == "soxr.h";
        if (sdl && name != "src/pc/window.cpp" && name != "src/pc/sdl_dl.cpp")
          findings.push_back(where + "<" + target + "> outside src/pc/window.cpp and src/pc/sdl_dl.cpp");
        if (png && name != "src/pc/png.cpp") findings.push_back(where + "<" + target + "> outside src/pc/png.cpp");
        if (sound && !(folder == "daq" && rel.filename().string().starts_with("jack")))
          findings.push_back(where + "<" + target + "> outside src/daq/jack*");
        continue;
      }
      std::size_t slash = target.find('/');
      if (slash == std::string::npos) continue;
      std::string used = target.substr(0, slash);
      if (used != folder && !rule->second.count(used))
        findings.push_back(where + folder + " may not include " + target);
    }
  }
  return findings;
}

// The names of the state blocks (state/state.h).
const char* const kBlocks[] = {"paxes", "nsgnl",  "txtpos", "cmdst",   "plabel",  "flags",  "pltst",
                               "colors", "macst", "scrdir", "sigbuf", "globals", "answers"};

// The first block a line of code names as "block." (not as a member of
// something else: x.flags., p->colors., ns::globals.); comments and
// preprocessor lines are passed over. Empty when it names none.
std::string block_named(std::string line) {
  line = line.substr(0, line.find("//"));
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] == '#') return {};
  for (const char* b : kBlocks) {
    const std::string word = std::string(b) + ".";
    for (std::size_t p = line.find(word); p != std::string::npos; p = line.find(word, p + 1)) {
      char before = p == 0 ? ' ' : line[p - 1];
      if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '.' || before == '>' ||
          before == ':')
        continue;
      return b;
    }
  }
  return {};
}

// Every file of src/ that names a state block is one of allowed (a "folder/"
// entry allows the whole folder).
std::vector<std::string> check_block_names(const fs::path& src, const std::set<std::string>& allowed) {
  std::vector<std::string> findings;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::string rel = fs::relative(f, src).generic_string();
    const std::string folder = rel.substr(0, rel.find('/') + 1);
    if (allowed.count(rel) || allowed.count(folder)) continue;
    std::ifstream in(f);
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
      if (std::string b = block_named(line); !b.empty()) {
        findings.push_back("src/" + rel + ":" + std::to_string(no) + ": names the state block " + b +
                           ", which only the files of \"blocks =\" in src/layers.txt may");
        break;
      }
    }
  }
  return findings;
}

// The rules themselves run one way: no folder reaches itself again.
std::vector<std::string> check_acyclic(const Rules& rules) {
  std::vector<std::string> findings;
  std::map<std::string, int> mark;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    if (mark[f] == 2) return;
    if (mark[f] == 1) {
      std::string loop;
      for (auto it = std::find(path.begin(), path.end(), f); it != path.end(); ++it) loop += *it + " -> ";
      findings.push_back("src/layers.txt: a circle: " + loop + f);
      return;
    }
    mark[f] = 1;
    path.push_back(f);
    auto r = rules.find(f);
    if (r != rules.end())
      for (const std::string& u : r->second) visit(u);
    path.pop_back();
    mark[f] = 2;
  };
  for (const auto& [f, uses] : rules) {
    for (const std::string& u : uses)
      if (!rules.count(u)) findings.push_back("src/layers.txt: " + f + " uses " + u + ", which has no line");
    visit(f);
  }
  return findings;
}

// Each folder's README says "May use: a, b, c." (or "May use: nothing.")
// with exactly the folders of its rule.
std::vector<std::string> check_readmes(const fs::path& src, const Rules& rules) {
  std::vector<std::string> findings;
  for (const auto& [folder, uses] : rules) {
    fs::path readme = src / folder / "README.md";
    std::string text = support::slurp(readme);
    std::size_t at = text.find("May use: ");
    if (at == std::string::npos) {
      findings.push_back("src/" + folder + "/README.md: no \"May use: \" line");
      continue;
    }
    std::string list = text.substr(at + 9, text.find('\n', at) - at - 9);
    std::set<std::string> said;
    std::string word;
    for (char c : list + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        word += c;
      } else if (!word.empty()) {
        if (word != "nothing" && word != "src") said.insert(word);
        word.clear();
      }
      if (c == '.') break;
    }
    if (said != uses) findings.push_back("src/" + folder + "/README.md: \"May use: " + list + "\" is not its rule");
  }
  return findings;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

const fs::path kSrc = fs::path(TYRAX_SOURCE_DIR) / "src";

TEST(Layers, IncludesFollowTheRules) {
  std::vector<std::string> findings;
  std::set<std::string> blocks;
  Rules rules = read_rules(kSrc / "layers.txt", findings, &blocks);
  ASSERT_FALSE(blocks.empty());
  ASSERT_FALSE(rules.empty());
  auto add = [&](const std::vector<std::string>& more) { findings.insert(findings.end(), more.begin(), more.end()); };
  add(check_acyclic(rules));
  add(check_includes(kSrc, rules));
  add(check_readmes(kSrc, rules));
  add(check_block_names(kSrc, blocks));
  // Each entry of "blocks =" is a file or folder that exists.
  for (const std::string& b : blocks)
    if (!fs::exists(kSrc / b)) findings.push_back("src/layers.txt: blocks = " + b + ": no such file or folder");
  EXPECT_TRUE(findings.empty()) << joined(findings);
  // Every folder of src/ has its rule.
  for (const auto& e : fs::directory_iterator(kSrc)) {
    if (!e.is_directory()) continue;
    EXPECT_TRUE(rules.count(e.path().filename().string())) << e.path();
  }
}

// The checker itself: a small tree with one include of each kind, the upward
// one and the misplaced system headers named by file and line; a circle in
// the rules is found.
TEST(Layers, FindsPlantedIncludes) {
  support::ScratchDir dir("layers");
  fs::path src = dir.path() / "src";
  auto put = [&](const std::string& name, const std::string& text) {
    fs::create_directories((src / name).parent_path());
    std::ofstream(src / name) << text;
  };
  put("low/a.h", "#pragma once\n#include \"low/b.h\"\n#include <vector>\n");
  put("high/c.cpp", "#include \"low/a.h\"\n#include \"high/c.h\"\n");
  put("low/b.cpp", "// below\n#include \"low/b.h\"\n  #include \"high/c.h\"\n#include <SDL.h>\n");
  put("pc/window.cpp", "#include <SDL.h>\n");
  put("pc/other.cpp", "#include <SDL.h>\n#include <png.h>\n");
  put("daq/jack_x.cpp", "#include <jack/jack.h>\n");
  put("daq/other.cpp", "#include <soxr.h>\n");
  put("stray/d.cpp", "#include \"low/a.h\"\n");
  Rules rules{{"low", {}}, {"high", {"low"}}, {"daq", {}}, {"pc", {}}};
  std::vector<std::string> found = check_includes(src, rules);
  std::vector<std::string> want = {
      "src/daq/other.cpp:1: <soxr.h> outside src/daq/jack*",
      "src/low/b.cpp:3: low may not include high/c.h",
      "src/low/b.cpp:4: <SDL.h> outside src/pc/window.cpp and src/pc/sdl_dl.cpp",
      "src/pc/other.cpp:1: <SDL.h> outside src/pc/window.cpp and src/pc/sdl_dl.cpp",
      "src/pc/other.cpp:2: <png.h> outside src/pc/png.cpp",
      "src/stray/d.cpp: folder \"stray\" has no line in src/layers.txt",
  };
  EXPECT_EQ(found, want) << joined(found);

  rules["low"].insert("high");
  std::vector<std::string> circle = check_acyclic(rules);
  ASSERT_EQ(circle.size(), 1u) << joined(circle);
  EXPECT_NE(circle[0].find("a circle"), std::string::npos) << circle[0];
}

// The block-name checker: a block named in code outside the allowed files
// is found at its first line; a member of the same name, a comment, an
// include and the allowed files and folders pass.
TEST(Layers, FindsPlantedBlockNames) {
  support::ScratchDir dir("blocks");
  fs::path src = dir.path() / "src";
  auto put = [&](const std::string& name, const std::string& text) {
    fs::create_directories((src / name).parent_path());
    std::ofstream(src / name) << text;
  };
  put("low/a.cpp", "int f(S s) { return s.flags.x + p->colors.y + ns::nsgnl.z; }  // nsgnl.nfft\n"
                   "#include \"plot/colors.h\"\n");
  put("low/b.cpp", "// sigbuf.xa\nint g() {\n  return nsgnl.nfft;\n}\nint h() { return paxes.flo; }\n");
  put("low/c.h", "inline int k() { return (globals.igrd); }\n");
  put("top/d.cpp", "int m() { return nsgnl.nfft; }\n");
  put("low/e.cpp", "int n() { return cmdst.imenu; }\n");
  std::vector<std::string> found = check_block_names(src, {"top/", "low/e.cpp"});
  std::vector<std::string> want = {
      "src/low/b.cpp:3: names the state block nsgnl, which only the files of \"blocks =\" in src/layers.txt may",
      "src/low/c.h:1: names the state block globals, which only the files of \"blocks =\" in src/layers.txt may",
  };
  EXPECT_EQ(found, want) << joined(found);

  // The blocks lines are read into the list, not taken for a folder's rule.
  put("layers.txt", "low: \nblocks = top/ low/e.cpp\nblocks = x.cpp # more\n");
  std::vector<std::string> findings;
  std::set<std::string> blocks;
  Rules rules = read_rules(src / "layers.txt", findings, &blocks);
  EXPECT_TRUE(findings.empty()) << joined(findings);
  EXPECT_EQ(rules.size(), 1u);
  EXPECT_EQ(blocks, (std::set<std::string>{"top/", "low/e.cpp", "x.cpp"}));
}

}  // namespace
