// tyxconv's conversions on whatever the data-file reader takes: every form,
// smoothed and not, and the loudspeaker fit; every number in them finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "files/datafile.h"
#include "tyxconv/convert.h"
#include "tyxconv/tsfit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DataFile df;
  int iffmt = 0;
  if (df_read(bytes, 16384, df, iffmt) != DfStatus::ok) return 0;
  Conversion c = conv_from(df, "fuzz");
  std::vector<const ConvChannel*> all;
  for (const ConvChannel& ch : c.ch) all.push_back(&ch);
  std::string text = conv_frd(c, c.ch[0]) + conv_csv(c, all);
  if (df.h.mode == 3) {
    text += conv_zma(c, 10.0);
    std::string why;
    if (auto t = conv_ts(c, 10.0, why)) text += conv_ts_text(c, 10.0, *t) + conv_ts_json(c, 10.0, *t);
  }
  Conversion sm = c;
  conv_smooth(sm, 1 + size % 48);
  text += conv_frd(sm, sm.ch[0]) + conv_csv(sm, all.size() == 1 ? std::vector<const ConvChannel*>{&sm.ch[0]}
                                                                 : std::vector<const ConvChannel*>{&sm.ch[0], &sm.ch[1]});
  // The numbers, not the comments (the label is any text) nor the CSV header.
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '*' && l[0] != 'f' && (l.find("nan") != std::string::npos || l.find("inf") != std::string::npos))
      std::abort();
  std::string wav = conv_wav(c, all);
  for (std::size_t at = 58; at + 4 <= wav.size(); at += 4) {
    float v;
    std::memcpy(&v, wav.data() + at, 4);
    if (!std::isfinite(v)) std::abort();
  }
  return 0;
}
