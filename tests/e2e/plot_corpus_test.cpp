// Every view drawn by the real program, on the loop and on the device model,
// in volts and dB, on log and linear frequency axes, with limits that cut the
// curves at both ends of both axes, on several displays, with the plot file
// on: the screenshots' pixels, the trace and the plot file of each run must
// be, bit for bit, what plot_corpus.txt holds. The recorded digests were made
// by the curve drawing as it stood before it worked on log axes in log units,
// so they pin every pixel, every text position and every plot-file record.
//
// To record the digests anew (only when a change of the pictures is meant):
//   TYRAX_PLOT_CORPUS_OUT=/tmp/corpus.txt build/test_e2e --gtest_filter='Corpus/PlotCorpus.*'
//   sort /tmp/corpus.txt > tests/e2e/plot_corpus.txt
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_tyrax.h"

namespace {

namespace fs = e2e::fs;

// The devices: the loop and three models whose curves leave any window.
struct Device {
  const char* name;
  const char* adc;
  const char* dut;
};
const Device kDevices[] = {
    {"loop", "loop", ""},
    {"lp", "model", "lp=2000,0.707;delay=1"},
    {"peak", "model", "peak=1000,2,12"},
    {"zload", "model", "zload=6,0.5,40,3,0.5;rseries=10"},
};

// The views, each a key script from the start-up notice on. Limits given on
// SCREEN (sl) cut the curves: frequencies inside the axis, magnitudes inside
// the curve's range, in volts (min, max, x linear?, y linear?) or in dB (min,
// max, x linear?).
struct View {
  const char* name;
  const char* keys;
};
const View kViews[] = {
    {"fr_volts", " mf<Shot a><Esc>q"},
    {"fr_db", " sd<Enter>mf<Shot a><Esc>q"},
    {"fr_volts_linx", " mfsl<Enter><Enter><Enter><Enter>yn<Shot a><Esc>q"},
    {"fr_volts_linxy", " mfsl<Enter><Enter><Enter><Enter>yy<Shot a><Esc>q"},
    {"fr_volts_logx_liny", " mfsl<Enter><Enter><Enter><Enter>ny<Shot a><Esc>q"},
    {"fr_volts_clip", " mfsl300<Enter>3000<Enter>3<Enter>7<Enter>nn<Shot a><Esc>q"},
    {"fr_volts_clip_linx", " mfsl300<Enter>3000<Enter>3<Enter>7<Enter>yn<Shot a><Esc>q"},
    {"fr_volts_clip_liny", " mfsl300<Enter>3000<Enter>3<Enter>7<Enter>ny<Shot a><Esc>q"},
    {"fr_volts_tight", " mfsl1000<Enter>1100<Enter>4.99<Enter>5.01<Enter>nn<Shot a><Esc>q"},
    {"fr_db_clip", " sd<Enter>mfsl300<Enter>3000<Enter>10<Enter>18<Enter>n<Shot a><Esc>q"},
    {"fr_db_clip_linx", " sd<Enter>mfsl300<Enter>3000<Enter>10<Enter>18<Enter>y<Shot a><Esc>q"},
    {"fr_db_wide", " sd<Enter>mfsl20<Enter>20000<Enter>-60<Enter>20<Enter>n<Shot a><Esc>q"},
    {"fr_1v_clip", " av1<Enter>mfsl300<Enter>3000<Enter>0.8<Enter>1.2<Enter>nn<Shot a><Esc>q"},
    {"fr_1v_db_16384", " av1<Enter>afi<Esc>sd<Enter>mf<Shot a><Esc>q"},
    {"fr_4096", " afg<Esc>mf<Shot a><Esc>q"},
    {"fr_16384_db", " afi<Esc>sd<Enter>mf<Shot a><Esc>q"},
    {"fr_16384_clip", " afi<Esc>mfsl50<Enter>12000<Enter>4<Enter>6<Enter>nn<Shot a><Esc>q"},
    {"fr_stereo", " ads<Esc>mf<Shot a><Esc>q"},
    {"fr_ratio_db", " adr<Esc>sd<Enter>mf<Shot a><Esc>q"},
    {"fr_impulse", " ati<Esc>mf<Shot a><Esc>q"},
    {"fr_replot", " mfmf<Esc>sr<Shot a><Esc>q"},
    {"cursor", " mf<Shot a><Right><Shot b><Right><Right><Shot c><Enter><Shot d><Esc>q"},
    {"phase", " mfpe<Shot a>m<Shot b>x<Esc>q"},
    {"phase_lin", " mfpen<Shot a>g<Shot b>x<Esc>q"},
    {"phase_lim", " mfpel-0.5<Enter>0.5<Enter><Shot a>x<Esc>q"},
    {"phase_db", " sd<Enter>mfpe<Shot a>x<Esc>q"},
    {"group_delay", " mfpg<Shot a>n<Shot b>g<Shot c>x<Esc>q"},
    {"group_delay_lim", " mfpgl0.5<Enter>1.5<Enter><Shot a>x<Esc>q"},
    {"time", " mfpt<Shot a>x<Esc>q"},
    {"time_lim", " mfptl0.001<Enter>0.003<Enter>-0.5<Enter>0.5<Enter><Shot a>x<Esc>q"},
    {"envelope", " mfptn<Shot a>d<Enter><Shot b>g<Shot c>n<Shot d>x<Esc>q"},
    {"edit", " mfpte <Enter> ++++<Right> <Shot a>x<Shot b>x<Esc>q"},
    {"waterfall", " mfptw<Enter><Idle 1000><Shot a>xx<Esc>q"},
    {"stimulus", " mfpu<Shot a>x<Esc>q"},
    {"impedance", " ads<Esc>afg<Esc>mfpi10<Enter><Shot a>n<Shot b>x<Esc>q"},
    {"impedance_lim", " ads<Esc>afg<Esc>mfpi10<Enter>l2<Enter>20<Enter>-0.2<Enter>0.2<Enter><Shot a>x<Esc>q"},
    {"third_octave", " mfpo<Shot a><Esc>q"},
    {"third_octave_db", " sd<Enter>mfpo<Shot a><Esc>q"},
    {"distortion", " aq20<Enter>md<Idle 40>1000<Enter><Idle 40>0<Enter><Shot a>x<Esc>q"},
    {"noise_floor", " mf mn<Idle 12>x<Shot a> <Esc>q"},
    {"tone", " mt1000<Enter><Shot a><Esc>q"},
};

// A few views on the other displays: other pixel sizes, other colours.
struct Display {
  const char* esi;
  const char* view;
};
const Display kDisplays[] = {
    {"cga", "fr_volts_clip"}, {"cga", "phase"},       {"ega", "fr_db_clip"},
    {"ega", "group_delay"},   {"herc", "fr_volts"},   {"herc", "impedance"},
    {"orb640", "fr_db"},      {"tech", "time_lim"},   {"orda", "fr_volts_clip_liny"},
};

struct Case {
  std::string name, esi, keys;
  const Device* dev;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> corpus_cases() {
  std::vector<Case> cases;
  for (const Device& d : kDevices)
    for (const View& v : kViews) cases.push_back({std::string(v.name) + "_" + d.name, "vga", v.keys, &d});
  for (const Display& s : kDisplays)
    for (const View& v : kViews)
      if (std::string(v.name) == s.view)
        for (const Device* d : {&kDevices[0], &kDevices[2]})
          cases.push_back({std::string(v.name) + "_" + d->name + "_" + s.esi, s.esi, v.keys, d});
  return cases;
}

std::uint64_t fnv1a(const void* data, std::size_t n, std::uint64_t h = 14695981039346656037ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::string hex(std::uint64_t h) {
  char s[17];
  std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(h));
  return s;
}

// The digests of one run, one line each: "case what digest".
std::vector<std::string> digests(const Case& c, const e2e::Result& r) {
  std::vector<std::string> out;
  auto add = [&](const std::string& what, const std::string& d) { out.push_back(c.name + " " + what + " " + d); };
  add("status", std::to_string(r.status));
  std::string trace = support::slurp(r.dir / "trace.txt"), plot = r.file("plt.out");
  add("trace", hex(fnv1a(trace.data(), trace.size())));
  add("plot", hex(fnv1a(plot.data(), plot.size())) + "/" + std::to_string(plot.size()));
  std::vector<std::string> shots;
  for (const auto& e : fs::directory_iterator(r.dir / "shots")) shots.push_back(e.path().stem().string());
  std::sort(shots.begin(), shots.end());
  for (const std::string& s : shots) {
    pc::Image img = r.shot(s);
    std::uint64_t h = fnv1a(&img.width, sizeof img.width);
    h = fnv1a(&img.height, sizeof img.height, h);
    h = fnv1a(img.px.data(), img.px.size() * sizeof(pc::Rgb), h);
    add("shot:" + s, hex(h));
  }
  return out;
}

// The recorded digests of a case.
std::vector<std::string> recorded(const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& l : support::read_lines(fs::path(TYRAX_SOURCE_DIR) / "tests/e2e/plot_corpus.txt"))
    if (l.rfind(name + " ", 0) == 0) out.push_back(l);
  return out;
}

class PlotCorpus : public ::testing::TestWithParam<Case> {};

TEST_P(PlotCorpus, PicturesTraceAndPlotFileAsRecorded) {
  const Case& c = GetParam();
  e2e::Options opt;
  opt.esi = c.esi;
  opt.env["TYRAX_ADC"] = c.dev->adc;
  opt.env["TYRAX_DUT"] = c.dev->dut;
  opt.env["ESI_PS"] = "plt.out";
  opt.files["header.ps"] = support::slurp(fs::path(TYRAX_SOURCE_DIR) / "data/header.ps");
  e2e::Result r = e2e::run(c.keys, opt);
  std::vector<std::string> got = digests(c, r);
  std::sort(got.begin(), got.end());
  if (const char* out = std::getenv("TYRAX_PLOT_CORPUS_OUT")) {
    FILE* f = std::fopen(out, "a");
    ASSERT_NE(f, nullptr) << out;
    for (const std::string& l : got) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
  } else {
    EXPECT_EQ(got, recorded(c.name)) << r.dump();
  }
  e2e::cleanup(r);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PlotCorpus, ::testing::ValuesIn(corpus_cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// Every case of the table has its digests recorded, and each reached the
// screens it was written for: it ended by Quit and took its own pictures.
TEST(PlotCorpusTable, EveryCaseIsRecordedAndEndsByQuitAfterItsPictures) {
  for (const Case& c : corpus_cases()) {
    std::vector<std::string> rec = recorded(c.name);
    EXPECT_NE(std::find(rec.begin(), rec.end(), c.name + " status 0"), rec.end()) << c.name;
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [&](const std::string& l) { return l.find(" shot:a ") != std::string::npos; }), 1) << c.name;
  }
}

}  // namespace
