// The tyxsweep binary run by the tests: in a directory of the test's own,
// with a plain environment and the variables given, its two streams kept.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support.h"

namespace sweeptest {

struct Ran {
  int status = -1;
  std::string out, err;
};

inline Ran tyxsweep(const std::filesystem::path& dir, const std::map<std::string, std::string>& env,
                    const std::string& args) {
  std::string vars;
  for (const auto& [k, v] : env) vars += k + "='" + v + "' ";
  std::string cmd = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin " + vars + TYXSWEEP_BIN " " + args +
                    " >sweep.out 2>sweep.err";
  int st = std::system(cmd.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "sweep.out");
  r.err = support::slurp(dir / "sweep.err");
  return r;
}

// The device model's variables for a description.
inline std::map<std::string, std::string> model(const std::string& dut) {
  return {{"TYRAX_ADC", "model"}, {"TYRAX_DUT", dut}};
}

}  // namespace sweeptest
