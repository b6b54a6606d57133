// The command-line conventions of the programs beside tyrax, as one table per
// program: each option with its name, what its value is, its default and its
// help line. The table parses the command line (--opt value, --opt=value, --
// to end the options), writes --help and --version, and is what the tests and
// the manual pages are checked against.
#pragma once
#include <string>
#include <vector>

namespace cli {

struct Option {
  const char* name;         // "--frd"
  const char* value;        // what the value is ("OUT", "HZ", "1|3"); nullptr: the option takes none
  const char* deflt;        // the default in words ("1", "all"); "" when there is none to state
  const char* help;         // one line
  int values = 1;           // how many words follow the option when it takes a value
};

struct Program {
  const char* name;                  // "tyxconv"
  std::vector<const char*> usage;    // the usage lines after "usage: NAME "
  const char* about;                 // what the program does, a paragraph
  const char* operands;              // lines on the operands (files), may be ""
  std::vector<Option> options;       // --help and --version are added to every program
  const char* environment;           // the variables read, one a line, or ""
  const char* exit_status;           // the statuses, one a line
  const char* example;               // one command with what it does
};

// One word of the command line as parsed: an option with its values, or an
// operand (opt == nullptr, the word in values[0]).
struct Arg {
  const Option* opt = nullptr;
  std::vector<std::string> values;
  std::string name() const { return opt ? opt->name : ""; }
  const std::string& value() const { return values.front(); }
};

enum class Parsed { run, help, version, error };

// Parses argv[1..argc-1] by the table. `--` ends the options (every later
// word is an operand, "-" is always one). An error leaves its one line in why:
// "--bogus: unknown option (see NAME --help)", "--to: a value is missing",
// "--json: takes no value".
// With short_ok an option at the end that lacks values is given with those
// it has, for the program's own message.
Parsed parse(const Program& p, int argc, const char* const* argv, std::vector<Arg>& args, std::string& why,
             bool short_ok = false);

// The --help text: usage, about, operands, the options with their values and
// defaults, the environment, the exit statuses and the example.
std::string help_text(const Program& p);

// The one version of the suite, from the build: "NAME (Tyrax) 2.0.0\n".
std::string version_text(const char* name);
const char* version();

// Every option name a program accepts, --help and --version included.
std::vector<std::string> option_names(const Program& p);

// The usual end of a parse in a program's main: prints help or the version
// on standard output (status 0), an error as "NAME: why" on standard error
// (status 2); -1 for run. Prints nothing for run.
int finish(const Program& p, Parsed how, const std::string& why);

}  // namespace cli
