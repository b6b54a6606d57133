// tyxconv's picture of one to eight inputs of any bytes, each read as the
// program reads a file (a data file, else an FRD or, named .zma, a ZMA
// text), smoothed or not, drawn as a chart and written as SVG (no number in
// it that is not finite) and as PNG in memory.
//
// Input: the files separated by the line "--next--"; a file that starts with
// "z:" is named as a ZMA.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart.h"
#include "tyxconv/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::string_view sep = "\n--next--\n";
  std::vector<ConvInput> ins;
  std::vector<std::string> names;
  int smooth = 0;
  for (std::size_t at = 0; at <= all.size() && ins.size() < static_cast<std::size_t>(kOverlayMax);) {
    std::size_t e = all.find(sep, at);
    if (e == std::string_view::npos) e = all.size();
    std::string_view bytes = all.substr(at, e - at);
    at = e + sep.size();
    std::string name = "in" + std::to_string(ins.size());
    if (bytes.substr(0, 2) == "z:") bytes.remove_prefix(2), name += ".zma";
    ConvInput in;
    std::string msg;
    if (!conv_read_input(name, bytes, in, msg)) {
      if (msg.empty() || msg.find('\n') != std::string::npos) std::abort();  // one line, always
      continue;
    }
    smooth = (smooth + static_cast<int>(bytes.size())) % 49;
    if (smooth && in.data) conv_smooth(in.c, smooth);
    if (smooth && !in.data) conv_smooth_text(in.t, smooth);
    ins.push_back(std::move(in));
    names.push_back(name);
  }
  if (ins.empty()) return 0;
  chart::Chart pic;
  if (ins.size() == 1 && ins[0].data) {
    std::vector<const ConvChannel*> chans;
    for (const ConvChannel& ch : ins[0].c.ch) chans.push_back(&ch);
    pic = conv_chart(ins[0].c, chans);
  } else if (ins.size() == 1) {
    pic = conv_chart_text(ins[0].t);
  } else {
    std::vector<ConvCurve> curves;
    for (std::size_t i = 0; i < ins.size(); ++i)
      curves.push_back(ins[i].data ? ConvCurve{&ins[i].c, &ins[i].c.ch.front(), names[i]}
                                   : ConvCurve{nullptr, nullptr, names[i], &ins[i].t});
    pic = conv_chart_overlay(curves);
  }
  std::string svg, png, err;
  if (!chart::render(pic, chart::Look{}, chart::Form::svg, svg, err)) std::abort();
  // Every element's attributes (not the texts, which a file's label chooses) hold finite numbers.
  for (std::size_t at = 0; (at = svg.find('<', at)) != std::string::npos; ++at) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    if (tag.find("nan") != std::string::npos || tag.find("inf") != std::string::npos) std::abort();
  }
  if (!chart::render(pic, chart::Look{}, chart::Form::png, png, err) || png.size() < 100) std::abort();
  // The text forms of a text response, as --frd and --csv make them.
  for (const ConvInput& in : ins)
    if (!in.data) {
      std::string t = conv_csv_text(in.t);
      if (!in.t.zma) t += conv_frd_text(in.t);
      if (t.find("nan") != std::string::npos || t.find("inf") != std::string::npos) std::abort();
    }
  return 0;
}
