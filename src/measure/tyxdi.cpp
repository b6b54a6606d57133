// TYXDI: harmonic distortion. A frequency sweep at full level drawn as the
// describing function, then for each entered frequency a level sweep in 6 dB
// steps drawn as percent distortion and as gain against level.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/fmt.h"
#include "common/program_end.h"
#include "daq/backend.h"
#include "dsp/fft.h"
#include "dsp/sminmx.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "measure/tones.h"
#include "pc/keyboard.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ui.h"

Harmonics harmonics(const float* x, int nfft, int kb) {
  auto pw = [&](int k) { return x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]; };
  float s = 2.0f / static_cast<float>(nfft);
  int b = kb - 1, top = nfft / 2;
  Harmonics h{};
  h.a1 = s * std::sqrt(pw(b));
  float sum = 0.0f;
  for (int k = 1; k <= top - 1; ++k)
    if (k != b) sum += pw(k);
  h.ssq = sum;
  h.rest = s * std::sqrt(sum);
  h.b2 = 2 * b;
  h.b3 = 3 * b;
  h.a2 = h.b2 <= top ? s * std::sqrt(pw(h.b2)) : 0.0f;
  h.a3 = h.b3 <= top ? s * std::sqrt(pw(h.b3)) : 0.0f;
  return h;
}

float lvlgain(int L) { return std::pow(10.0f, -6.0f * static_cast<float>(L - 1) / 20.0f); }

int lvlcount(float volt, float yl) {
  float vmin = std::max(yl, 0.001f);
  int n = 0;
  while (n < 15 && std::fabs(volt) * lvlgain(n + 1) >= vmin) ++n;
  return n;
}

void gainlims(const float* g, int n, float& glo, float& ghi) {
  float gmin, gmax;
  SMINMX(g, n, gmin, gmax);
  float d = 20.0f * std::log10(gmax / gmin) + 1.0f;
  float m = std::max(0.1f * d, 1.0f);
  glo = std::trunc(10.0f * gmin / m) / 10.0f;
  ghi = (std::trunc(10.0f * gmax * m) + 1.0f) / 10.0f;
  // A gain below 0.1 would put the lower limit at 0, which a log axis cannot
  // show: the decade below the smallest gain takes its place.
  if (!(glo > 0.0f)) glo = std::pow(10.0f, std::floor(std::log10(std::max(gmin, 1.0e-30f))));
}

namespace {

constexpr int kCurves = 4;
const char* const kLegend[kCurves] = {"primary", "THD+N", "2d harm", "3d harm"};
constexpr int kSymbol[kCurves] = {3, 5, 2, 1};

// The graphics state of each curve (its window, colour and last point).
struct Curves {
  TermState st[kCurves];
  bool started[kCurves];
  void save_all() {
    for (int c = 0; c < kCurves; ++c) {
      st[c] = SVSTAT();
      started[c] = false;
    }
  }
  // A line from curve c's previous point to (x, y) and its symbol at (x, ys).
  void point(int c, float x, float y, float ys) {
    RESTAT(st[c]);
    colors.icurve = static_cast<std::int16_t>(c + 1);
    GCLR();
    if (started[c]) DRAWA(x, y);
    else MOVEA(x, y);
    LABLPT(x, ys, kSymbol[c], 0);
    MOVEA(x, y);
    started[c] = true;
    st[c] = SVSTAT();
  }
};

struct Quit {};  // Esc during a sweep: the command ends at once

// The end of the command: the frequency frame again, the MEASURE menu.
void leave() {
  cmdst.imenu = kMeasure;
  TYXAX();
}

void esc_check() {
  if (!pc::key_waiting()) return;
  if (pc::read_whole_key() == pc::kKeyEsc) throw Quit{};
}

Vec<float> channel(const Sampling& s, const Records& rec) { return s.mode == AdMode::ChannelB ? rec.xb : rec.xa; }

// One tone of amplitude amp counts on bin kb, played from out (a record of
// its own, the data's output record stays), recorded and transformed.
void measure_tone(const Sampling& s, Records& rec, Vec<std::int16_t> out, int kb, float amp) {
  int n = s.nfft;
  DFSINE(out.data(), n, kb, amp);
  switch (acquire(s, out.data(), rec, static_cast<int>(s.mode))) {
    case Acquired::ok: break;
    case Acquired::kept: throw Quit{};  // as Esc: the command ends where it stands
    case Acquired::failed: throw ProgramEnd{"getdat err", 1};
  }
  FAST(channel(s, rec).data(), n);
}

int nearest(float v) { return static_cast<int>(std::round(v)); }

float clampy(float v) { return std::clamp(v, paxes.yl, paxes.yh); }

// The far end of an axis that starts at lo and should end at hi: hi itself,
// or lo times `wider` when hi is not above lo (a window must have a width).
float axis_end(float lo, float hi, float wider) { return hi > lo ? hi : wider * lo; }

// The symbol and name of each curve, one below the other, in the upper-right
// quarter until the gain plot takes its place.
void legend(bool erase) {
  GWINDO(2, 2, 2, 1);
  int ix0, ix1, iy0, iy1, chw, chh, ixs, iys;
  SEETW(ix0, ix1, iy0, iy1);
  CSIZE(chw, chh);
  SEESCL(ixs, iys);
  int h = std::max(((ix1 - ix0) + (iy1 - iy0)) / 200, 4 * std::min(ixs, iys));
  for (int c = 0; c < kCurves; ++c) {
    int ix = ix0 + 2 * chw, iy = iy1 - (c + 1) * chh * 3 / 2;
    // Erasing puts a blank box over the symbol's cell and the text: drawing
    // in the background colour would not erase where every colour draws in one.
    if (erase) {
      MOVABS(ix, iy);
      RPLTXT(std::string(10, ' '));
      continue;
    }
    colors.icurve = static_cast<std::int16_t>(c + 1);
    GCLR();
    std::vector<Vtx> v = lablsym(kSymbol[c], ix + chw / 2, iy + chh / 3, h);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i == 0) MOVABS(v[i].ix, v[i].iy);
      else DRWABS(v[i].ix, v[i].iy);
    }
    MOVABS(ix + 2 * chw, iy);
    PHOR(kLegend[c]);
  }
}

void heading(bool status) {
  SETCOLOR(colors.icolmap(kColorFore));
  GWINDO(1, 1, 1, 1);
  if (status) TYXHEAD();
  HEADER(plabel.title.view());
  HEAD("distortion");  // the view's name, date and time, top right
}

void freq_sweep(const Sampling& s, Records& rec, Vec<std::int16_t> out, Curves& cv) {
  int n = s.nfft, top = n / 2 - 1;
  float df = s.grid.df, flo = paxes.flo, fhi = paxes.fhi, volt = s.volt;
  // The sweep starts on the first bin above DC: a tone at DC has no
  // harmonics, and a log axis cannot start at 0 Hz.
  int kb = std::clamp(nearest(flo / df) + 1, 2, top + 1);
  float f = static_cast<float>(kb - 1) * df;
  GWINDO(1, 2, 1, 2);
  SETCOLOR(colors.icolmap(kColorFore));
  DWINDO(f, axis_end(f, fhi, 1.5f), paxes.yl, paxes.yh);
  LOGTRN(1);
  GRIDL(-1, -1, globals.igrd, "frequency (Hz)", "volts");
  cv.save_all();
  TITLE("Describing function");

  float r = std::exp(std::log(fhi / std::max(flo, df)) / 14.0f);
  if (!(r > 1.0f)) r = 2.0f;  // limits in the wrong order still end the sweep
  f = std::max(flo, df);
  for (;;) {
    esc_check();
    // The next step is taken from the bin frequency, not from the one asked.
    kb = std::clamp(nearest(f / df) + 1, 2, top + 1);
    f = static_cast<float>(kb - 1) * df;
    if (f > fhi) break;
    measure_tone(s, rec, out, kb, counts_of(volt));
    Harmonics hm = harmonics(channel(s, rec).data(), n, kb);
    float thdn = 2.0f / static_cast<float>(n) * std::sqrt(hm.ssq + 1.0e-30f);
    cv.point(0, f, hm.a1, clampy(hm.a1));
    cv.point(1, f, thdn, clampy(thdn));
    if (hm.b2 <= top) {
      cv.point(2, f, hm.a2, clampy(hm.a2));
      if (hm.b3 <= top) cv.point(3, f, hm.a3, clampy(hm.a3));
    }
    if (kb - 1 >= top) break;
    int knew = kb;
    while (knew == kb) {
      f *= r;
      knew = nearest(f / df) + 1;
    }
    if (knew - 1 > top) f = static_cast<float>(top) * df;
  }
}

// The percent axes of the level sweep, upper-left quarter.
void level_axes(const Sampling& s, Curves& cv) {
  GWINDO(2, 2, 1, 1);
  SETCOLOR(colors.icolmap(kColorFore));
  float vmin = std::max(paxes.yl, 0.001f), vmax = std::fabs(s.volt);
  DWINDO(vmin, axis_end(vmin, vmax, 2.0f), 0.001f, 100.0f);
  LOGTRN(3);
  GRIDL(-1, -1, globals.igrd, "Volts in", "% Dist");
  cv.save_all();
}

// The gain against level in the upper-right quarter, over the legend.
void gain_plot(const float* vin, const float* gain, int nl) {
  legend(true);
  float glo, ghi;
  gainlims(gain, nl, glo, ghi);
  GWINDO(2, 2, 2, 1);
  SETCOLOR(colors.icolmap(kColorFore));
  float xlo = vin[nl - 1], xhi = vin[0];
  if (!(xhi > xlo)) xlo = 0.5f * xhi;
  DWINDO(xlo, xhi, glo, ghi);
  LOGTRN(3);
  GRIDL(-1, -1, globals.igrd, "level", "out/in");
  colors.icurve = 1;
  GCLR();
  for (int L = 0; L < nl; ++L) {
    if (vin[L] < paxes.yl) continue;
    LABLPT(vin[L], std::clamp(gain[L], glo, ghi), 3, L == 0 ? 0 : 2);
  }
}

void level_sweep(const Sampling& s, Records& rec, Vec<std::int16_t> out, Curves& cv) {
  int n = s.nfft, top = n / 2 - 1;
  float df = s.grid.df, volt = s.volt;
  // An entry beyond the bins that carry harmonics is taken to the nearest
  // of them before it is counted in bins.
  paxes.ftone = std::clamp(paxes.ftone, df, static_cast<float>(top) * df);
  int kb = nearest(paxes.ftone / df) + 1;
  paxes.ftone = static_cast<float>(kb - 1) * df;
  WAIT_PLS();
  {
    GWINDO(2, 2, 1, 1);
    int ix0, ix1, iy0, iy1, chw, chh;
    SEETW(ix0, ix1, iy0, iy1);
    CSIZE(chw, chh);
    SETCOLOR(colors.icolmap(kColorFore));
    // One row above the plot label's row (which lies a quarter row above the
    // box): below the status header's third line, clear of a label of any length.
    MOVABS(ix0 + 2 * chw, iy1 + chh + chh / 4);
    RPLTXT("Frequency:" + fmt_I(nearest(paxes.ftone), 5) + " Hz");
  }
  level_axes(s, cv);
  float vin[15], gain[15];
  int nl = 0;
  float vmin = std::max(paxes.yl, 0.001f);
  for (int L = 1; L <= 15; ++L) {
    esc_check();
    float g = lvlgain(L);
    float v = std::fabs(volt) * g;
    if (v < vmin) break;
    measure_tone(s, rec, out, kb, counts_of(g, volt));
    Harmonics hm = harmonics(channel(s, rec).data(), n, kb);
    float a1 = std::max(hm.a1, 1.0e-35f);
    vin[nl] = v;
    gain[nl] = a1 / v;
    ++nl;
    float pct[3] = {100.0f * hm.rest / a1, 100.0f * hm.a2 / a1, 100.0f * hm.a3 / a1};
    bool has[3] = {true, hm.b2 < top, hm.b3 < top};
    for (int c = 1; c < kCurves; ++c) {
      if (!has[c - 1]) continue;
      float p = std::max(pct[c - 1], paxes.yl);
      if (p >= 0.001f && p <= 100.0f) cv.point(c, v, p, p);
    }
  }
  if (nl > 0) gain_plot(vin, gain, nl);
  SETCOLOR(colors.icolmap(kColorFore));  // the next question in the text colour
  UNWAIT_PLS();
}

// The whole command from the status header on; false when Esc ended it.
bool run_once(const Sampling& s, Records& rec, Vec<std::int16_t> out) {
  NEWPAG();
  colors.icurve = 1;
  legend(false);
  heading(true);
  WAIT_PLS();
  Curves cv;
  freq_sweep(s, rec, out, cv);
  Curves lv;
  level_axes(s, lv);
  UNWAIT_PLS();
  if (flags.lbell) BELL();
  for (;;) {
    int iflag = 0;
    float f0 = paxes.ftone;
    TYXPROMPT();
    NEWX(iflag, " freq (0 to stop)", paxes.ftone);
    if (iflag == 0 || paxes.ftone == 0.0f) {
      paxes.ftone = f0;  // the tone frequency keeps the last real one
      break;
    }
    level_sweep(s, rec, out, lv);
  }
  return true;
}

}  // namespace

void TYXDI() {
  if (nsgnl.admode() >= AdMode::Stereo) {
    TYXANYKEY(" ERROR: Illegal a/d mode for distortion ");
    return;
  }
  cmdst.imenu = kDistortion;
  tyxdt();
  pltst.iplot = kPlotDistortion;
  for (;;) {
    // Taken anew for each picture: the a/d mode may have been set in the
    // menus before a Replot.
    const Sampling s = sampling_now();
    Records rec = records_now();
    try {
      run_once(s, rec, sigbuf.idac2);
    } catch (const Quit&) {
      UNWAIT_PLS();
      leave();
      return;
    }
    HOME();
    heading(false);
    if (flags.lbell) BELL();
    bool again = false;
    run_submenu(kDistortion, [&](Command cmd) {
      if (cmd == Command::label) {
        int iflag = 0;
        TYXPROMPT();
        NEWST(iflag, "label:", plabel.title);
        heading(false);
        return true;
      }
      again = cmd == Command::replot;
      return false;
    });
    if (!again) break;
  }
  leave();
}
