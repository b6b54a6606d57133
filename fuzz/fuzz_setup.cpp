// The setup-file reader on any text, from the defaults each time; and the
// round trip a user relies on: whatever the reader installs, sV_setup writes a
// file that the next start reads and installs unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/reset.h"
#include "files/setup.h"
#include "state/state.h"

namespace {

void fresh() {
  reset_program_state();
  colors.ncolor = 15;
  rdfdef();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fresh();
  if (!rdflines(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  const std::string written = wdflines();
  fresh();
  SetupRead again = rdflines(written);
  if (!again || !again.notices.empty()) std::abort();  // a file we wrote is refused or altered
  if (wdflines() != written) std::abort();             // the next save would differ
  return 0;
}
