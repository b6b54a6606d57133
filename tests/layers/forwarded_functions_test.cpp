// The libraries opened when first needed (SDL2 in src/pc/sdl_dl.cpp, JACK and
// soxr in src/daq/jack_dl.cpp) forward exactly the functions of their lists,
// and the folder's README names exactly those, so that whoever adds a call
// finds where it goes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "support.h"

namespace {

// Every name that matches `name` inside `text`.
std::set<std::string> names_in(const std::string& text, const std::regex& name) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1]);
  return found;
}

// The README's bullet line of `file` (with the lines that continue it).
std::string readme_entry(const std::string& readme, const std::string& file) {
  std::size_t at = readme.find("- `" + file + "`");
  if (at == std::string::npos) return "";
  std::size_t end = readme.find("\n- ", at + 1);
  return readme.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(ForwardedFunctions, TheListTheReadmeAndTheForwardersAgree) {
  struct Case {
    const char* folder;
    const char* file;
    const char* prefix;  // of the library's function names
  } cases[] = {{"pc", "sdl_dl.cpp", "SDL_"}, {"daq", "jack_dl.cpp", "(?:jack|soxr)_"}};
  for (const Case& c : cases) {
    const std::string dir = std::string(TYRAX_SOURCE_DIR) + "/src/" + c.folder + "/";
    const std::string source = support::slurp(dir + c.file);
    const std::string entry = readme_entry(support::slurp(dir + "README.md"), c.file);
    ASSERT_FALSE(source.empty()) << c.file;
    ASSERT_FALSE(entry.empty()) << "no line for " << c.file << " in src/" << c.folder << "/README.md";
    const std::string p = c.prefix;
    auto listed = names_in(source, std::regex("X\\((" + p + "[A-Za-z_0-9]+)\\)"));
    auto defined = names_in(source, std::regex("\\n[A-Za-z_][^\\n(]*[ *](" + p + "[A-Za-z_0-9]+)\\("));
    auto documented = names_in(entry, std::regex("`(" + p + "[A-Za-z_0-9]+)`"));
    EXPECT_FALSE(listed.empty()) << c.file;
    EXPECT_EQ(defined, listed) << c.file << ": a forwarder without its table entry, or the other way";
    EXPECT_EQ(documented, listed) << "src/" << c.folder << "/README.md and " << c.file << " list other functions";
  }
}

}  // namespace
