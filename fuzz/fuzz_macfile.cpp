// The macro file as playback reads it: lines through its reader, each taken as
// its record, the value fields read as the editors read them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fmt.h"
#include "ui/macfile.h"
#include "ui/macrec.h"

namespace {

// A scratch directory of the process's own for the one file each input is
// written to, removed with the file when the process ends.
std::string fz_dir;
std::string fz_path;

void fz_remove() {
  std::remove(fz_path.c_str());
  ::rmdir(fz_dir.c_str());
}

const std::string& fz_macro_file() {
  if (fz_path.empty()) {
    char tmpl[] = "/tmp/tyrax_fuzz_macfile_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    fz_dir = tmpl;
    fz_path = fz_dir + "/play.mac";
    std::atexit(fz_remove);
  }
  return fz_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fz_macro_file();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (!mac_open_read(path)) return 0;
  std::string line;
  while (mac_read_line(line, 80) == MacRead::ok) {
    switch (mac_line_kind(line)) {
      case MacLine::key: (void)mac_line_key(line); break;
      case MacLine::real: (void)fmt_read_real(mac_real_field(line)); break;
      case MacLine::integer: (void)fmt_read_int(mac_int_field(line)); break;
      case MacLine::text: (void)mac_text_field(line, 40); break;
      default: break;
    }
  }
  mac_close();
  return 0;
}
