// tyxlive's command line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/cli.h"
#include "tyxlive/engine.h"
#include "tyxlive/generator.h"

struct LiveOptions {
  LiveConfig engine;
  GenConfig gen;
  std::optional<double> rate;   // --rate: the back end's own when not given (48000 for the loop and model)
  bool json = false;
  std::optional<double> seconds;
  bool serve = false;           // --serve: the page and the frames over HTTP
  int port = 8420;              // --port (0: a free one, printed)
  std::string bind = "127.0.0.1";  // --bind: any other address asks for a token
  std::vector<std::string> engine_args;  // the engine's options as given, the base of the page's controls
  bool pace = true;             // the loop and the model kept to the clock
  cli::Parsed how = cli::Parsed::run;  // help or version: print that, run nothing
};

// The command line's table: --help, --version and the parse (common/cli.h).
extern const cli::Program kLiveCli;

// The words of the command line (argv[1..]) into opt; false with a line
// that names the option (opt.how then cli::Parsed::error).
bool parse_live_options(int argc, const char* const* argv, LiveOptions& opt, std::string& why);
