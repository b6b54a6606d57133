// The data-file readers on any bytes: the read command's (both forms, with
// the ascii retry) and the normalization's stage by stage.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/datafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DataFile df;
  int iffmt = 0;
  df_read(bytes, 16384, df, iffmt);
  int form = df_form(bytes);
  if (form >= 0) {
    DfReader rd(bytes, form);
    DataFile ref;
    int mode = 0;
    if (rd.mode(mode) && mode >= 1 && mode <= 5 && mode != 3 && rd.header(ref.h) && ref.h.nfft >= 64 &&
        ref.h.nfft <= 16384) {
      ref.h.mode = 1;
      rd.arrays(ref);
    }
  }
  return 0;
}
