// The command line by the table of cli.h.
#include "common/cli.h"

#include <cstdio>
#include <cstring>

#ifndef TYRAX_VERSION
#error "TYRAX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace cli {

namespace {

// These two rows are in no program's table: parse tests for them before it looks at the table,
// while help_text and option_names append them after the table's own rows.
const Option kHelp{"--help", nullptr, "", "this text, then exit 0"};
const Option kVersion{"--version", nullptr, "", "the version of the suite, then exit 0"};

// The pointer goes into p.options and ends up in Arg::opt, so the Program must outlive the parsed
// args and its options must not be changed meanwhile.
const Option* find(const Program& p, const std::string& name) {
  for (const Option& o : p.options)
    if (name == o.name) return &o;
  return nullptr;
}

// A newline at the very end of text adds no extra line, and empty text writes nothing.
void lines_into(std::string& out, const char* text, const char* indent) {
  const char* s = text;
  while (*s) {
    const char* e = std::strchr(s, '\n');
    std::size_t n = e ? static_cast<std::size_t>(e - s) : std::strlen(s);
    out += indent;
    out.append(s, n);
    out += '\n';
    s += n + (e ? 1 : 0);
  }
}

}  // namespace

const char* version() { return TYRAX_VERSION; }

std::string version_text(const char* name) { return std::string(name) + " (Tyrax) " + TYRAX_VERSION + "\n"; }

std::vector<std::string> option_names(const Program& p) {
  std::vector<std::string> v;
  for (const Option& o : p.options) v.push_back(o.name);
  v.push_back(kHelp.name);
  v.push_back(kVersion.name);
  return v;
}

// Reads left to right and stops at the first help, version or error, so "--help --bogus" gives
// help but "--bogus --help" an error; args then holds only the words before the stop.
Parsed parse(const Program& p, int argc, const char* const* argv, std::vector<Arg>& args, std::string& why,
             bool short_ok) {
  args.clear();
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An empty word and a lone "-" are operands by their length; "-5" counts as an option unless
    // it follows "--".
    if (options_end || a.size() < 2 || a[0] != '-') {
      args.push_back({nullptr, {a}});
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    if (a == "--help" || a == "-h") return Parsed::help;
    if (a == "--version") return Parsed::version;
    std::string name = a, inline_value;
    bool has_inline = false;
    // Only the first '=' splits: "--title=a=b" has the value "a=b". A word with a single dash is
    // looked up whole.
    if (std::size_t eq = a.find('='); a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      inline_value = a.substr(eq + 1);
      has_inline = true;
    }
    const Option* o = find(p, name);
    if (!o) {
      why = name + ": unknown option (see " + p.name + " --help)";
      return Parsed::error;
    }
    Arg arg{o, {}};
    if (!o->value) {
      if (has_inline) {
        why = name + ": takes no value";
        return Parsed::error;
      }
    } else {
      // An inline value counts as the first: with values = 2, "--opt=1 2" takes one more word.
      int want = o->values;
      if (has_inline) {
        arg.values.push_back(inline_value);
        --want;
      }
      for (; want > 0; --want) {
        if (i + 1 >= argc) {
          // The option may then have no values at all, so the caller must check before using
          // Arg::value(), which reads the first.
          if (short_ok) break;
          why = name + ": a value is missing (" + o->value + ")";
          return Parsed::error;
        }
        // The next word is taken whatever it looks like, so "-30:0", "--" or "--help" can be a
        // value here.
        arg.values.push_back(argv[++i]);
      }
    }
    args.push_back(std::move(arg));
  }
  return Parsed::run;
}

std::string help_text(const Program& p) {
  std::string out;
  for (std::size_t i = 0; i < p.usage.size(); ++i)
    out += std::string(i == 0 ? "usage: " : "       ") + p.name + " " + p.usage[i] + "\n";
  out += "\n";
  lines_into(out, p.about, "");
  if (*p.operands) {
    out += "\n";
    lines_into(out, p.operands, "  ");
  }
  out += "\nOptions (also as --opt=value; -- ends the options):\n";
  auto row = [&](const Option& o) {
    std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    // Help starts in column 22; a left part of 22 characters or more gets two spaces instead.
    if (left.size() < 22) left.resize(22, ' ');
    else left += "  ";
    out += left + o.help;
    // deflt must be "" and not null when there is none, unlike value.
    if (*o.deflt) out += std::string(" (default ") + o.deflt + ")";
    out += "\n";
  };
  for (const Option& o : p.options) row(o);
  row(kHelp);
  row(kVersion);
  out += "\nEnvironment:\n";
  lines_into(out, *p.environment ? p.environment : "none read", "  ");
  out += "\nExit status:\n";
  lines_into(out, p.exit_status, "  ");
  out += "\nExample:\n";
  lines_into(out, p.example, "  ");
  return out;
}

int finish(const Program& p, Parsed how, const std::string& why) {
  switch (how) {
    case Parsed::help: {
      std::string t = help_text(p);
      // fputs may only fill the buffer, so the flush is what shows a failed write and turns the
      // status to 1.
      return std::fputs(t.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
    case Parsed::version: {
      std::string t = version_text(p.name);
      return std::fputs(t.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
    case Parsed::error:
      std::fprintf(stderr, "%s: %s\n", p.name, why.c_str());
      return 2;
    case Parsed::run:
      break;
  }
  return -1;
}

}  // namespace cli
