// The shared command-line table: how words become options and operands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cli.h"

namespace {

const cli::Program kDemo{
    "demo",
    {"[--to HZ] [--pair A B] [--flag] FILE"},
    "A table for the parser's cases.",
    "",
    {{"--to", "HZ", "20000", "the top"}, {"--pair", "A B", "", "two words", 2}, {"--flag", nullptr, "", "a switch"}},
    "",
    "0  done",
    "demo --to=100 f",
};

// The parse of words as "name=v1,v2" for options and "@word" for operands,
// or "help", "version", "error: why".
std::string parsed(std::vector<const char*> words, bool short_ok = false) {
  words.insert(words.begin(), "demo");
  std::vector<cli::Arg> args;
  std::string why;
  switch (cli::parse(kDemo, static_cast<int>(words.size()), words.data(), args, why, short_ok)) {
    case cli::Parsed::help: return "help";
    case cli::Parsed::version: return "version";
    case cli::Parsed::error: return "error: " + why;
    case cli::Parsed::run: break;
  }
  std::string s;
  for (const cli::Arg& a : args) {
    if (!s.empty()) s += " ";
    if (!a.opt) {
      s += "@" + a.value();
      continue;
    }
    s += a.name();
    for (std::size_t i = 0; i < a.values.size(); ++i) s += (i ? "," : "=") + a.values[i];
  }
  return s;
}

TEST(CliParse, WordsIntoOptionsAndOperands) {
  struct Case {
    std::vector<const char*> words;
    const char* want;
  };
  const Case cases[] = {
      {{"--to", "100", "f"}, "--to=100 @f"},
      {{"--to=100", "f"}, "--to=100 @f"},
      {{"--to=", "f"}, "--to= @f"},                        // an empty value is a value
      {{"--to", "-5", "f"}, "--to=-5 @f"},                 // a value may look like an option
      {{"--to=a=b"}, "--to=a=b"},                          // the first = splits
      {{"--pair", "x", "y", "f"}, "--pair=x,y @f"},
      {{"--pair=x", "y"}, "--pair=x,y"},
      {{"--flag", "-", "f"}, "--flag @- @f"},              // "-" is an operand
      {{"--", "--flag", "--to"}, "@--flag @--to"},         // after -- every word is an operand
      {{"f", "--", "--"}, "@f @--"},
      {{"--to", "1", "--to", "2"}, "--to=1 --to=2"},       // repeats are the program's to judge
      {{"--bogus"}, "error: --bogus: unknown option (see demo --help)"},
      {{"--bogus=3"}, "error: --bogus: unknown option (see demo --help)"},
      {{"-x"}, "error: -x: unknown option (see demo --help)"},
      {{"--flag=1"}, "error: --flag: takes no value"},
      {{"f", "--to"}, "error: --to: a value is missing (HZ)"},
      {{"--pair", "x"}, "error: --pair: a value is missing (A B)"},
      {{"--to", "1", "--help", "--bogus"}, "help"},
      {{"-h"}, "help"},
      {{"f", "--version"}, "version"},
      {{"--", "--help"}, "@--help"},
  };
  for (const Case& c : cases) {
    std::string w;
    for (const char* x : c.words) w += std::string(x) + " ";
    EXPECT_EQ(parsed(c.words), c.want) << w;
  }
  // For a program's own message, a short option at the end keeps what it has.
  EXPECT_EQ(parsed({"--pair", "x"}, true), "--pair=x");
  EXPECT_EQ(parsed({"--to"}, true), "--to");
}

TEST(CliHelp, EveryOptionWithItsValueAndDefault) {
  const std::string h = cli::help_text(kDemo);
  EXPECT_EQ(h.rfind("usage: demo [--to HZ]", 0), 0u) << h;
  EXPECT_NE(h.find("  --to HZ             the top (default 20000)\n"), std::string::npos) << h;
  EXPECT_NE(h.find("  --pair A B          two words\n"), std::string::npos) << h;
  for (const char* s : {"--help", "--version", "\nEnvironment:\n  none read\n", "\nExit status:\n  0  done\n",
                        "\nExample:\n  demo --to=100 f\n"})
    EXPECT_NE(h.find(s), std::string::npos) << s;
  EXPECT_EQ(cli::option_names(kDemo), (std::vector<std::string>{"--to", "--pair", "--flag", "--help", "--version"}));
  EXPECT_EQ(cli::version_text("demo"), std::string("demo (Tyrax) ") + cli::version() + "\n");
}

}  // namespace
