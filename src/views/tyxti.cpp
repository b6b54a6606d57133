// TYXTI: the time response (Time_resp) and stimulus (stimUlus) view with
// its TIME and ENVELOPE menus; TYXTIWIN draws one channel, TYXTIPL asks for
// the plot limits. The view works in place on xa and xb and keeps the
// responses in the scratch files of xa and xb meanwhile, so that leaving it gives
// the frequency-domain commands their data back bit for bit.
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "common/program_end.h"
#include "dsp/fft.h"
#include "dsp/sminmx.h"
#include "gterm/gterm.h"
#include "measure/scratch.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ask.h"
#include "ui/ui.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

Tview tview;

void reset_views_state() { tview = Tview{}; }

namespace {

float* chan(int ch) { return ch == 1 ? sigbuf.xa.data() : sigbuf.xb.data(); }

bool stereo_time() { return tview.ltime && nsgnl.admode() == AdMode::Stereo; }

float to_db(float v) { return 20.0f * std::log10(v / nsgnl.fscal / paxes.dbref + 1.0e-30f); }

// A window of zero height would stop the graphics layer; 1e-6 is lost in
// the rounding of large values, so the widening is at least one part in a
// million of the value.
// A height so small that the screen's 16383 units over it are beyond any
// float (a record of a few units of 1e-38) would put every point at the
// far edge of the int range: such a range is opened around its middle to
// 1e-30, whose scale is a plain float.
void widen(float& lo, float& hi) {
  if (lo == hi) {
    lo = hi - 1.0e-6f;
    if (lo == hi) lo = hi - std::fabs(hi) * 1.0e-6f;
  }
  if (!std::isfinite(lo) || !std::isfinite(hi) || std::isfinite(16383.0f / (hi - lo))) return;
  const float mid = 0.5f * lo + 0.5f * hi, half = 0.5e-30f;
  const bool up = lo <= hi;  // a range set running downwards keeps its sense
  lo = up ? mid - half : mid + half;
  hi = up ? mid + half : mid - half;
}

void draw() {
  NEWPAG();
  SETCOLOR(colors.icolmap(kColorFore));
  TYXHEAD();
  HEADER(plabel.title.view());
  HOME();
  HEAD(tview.ltime ? "time resp" : "stimulus");
  float lo, hi;
  TYXTIWIN(1, lo, hi);
  if (stereo_time()) TYXTIWIN(2, lo, hi);
  HOME();
  SETCOLOR(colors.icolmap(kColorFore));
}

void envelope_view() {
  WAIT_PLS();
  tview.llog = false;
  tview.lenv = true;
  tview.lauto[0] = tview.lauto[1] = true;
  tview.ldb = false;
  envelope(sigbuf.xa.data(), nsgnl.nfft, sigbuf.xchirp.data());
  if (stereo_time()) envelope(sigbuf.xb.data(), nsgnl.nfft, sigbuf.xchirp.data());
  UNWAIT_PLS();
}

void restore() {
  scratch_rewind(kUnitXa);
  scratch_read(kUnitXa, sigbuf.xa.data(), -1);
  scratch_close(kUnitXa);
  scratch_rewind(kUnitXb);
  scratch_read(kUnitXb, sigbuf.xb.data(), -1);
  scratch_close(kUnitXb);
}

}  // namespace

void envelope(float* x, int nfft, float* w) {
  int m = nfft < 8192 ? 2 * nfft : nfft;
  for (int i = 0; i < nfft; ++i) w[i] = x[i];
  // The record is continued with its last sample up to m and the two spare
  // positions, so the doubled transform sees no step at the record's end.
  for (int i = nfft; i < 8194; ++i) w[i] = x[nfft - 1];
  FAST(w, m);
  for (int k = 0; k < m / 2; ++k) {  // times -i: the Hilbert transform
    float re = w[2 * k], im = w[2 * k + 1];
    w[2 * k] = im;
    w[2 * k + 1] = -re;
  }
  w[0] = w[1] = 0.0f;
  w[m + 1] = 0.0f;
  w[m] = w[m - 2];
  FSST(w, m);
  for (int i = 0; i < nfft; ++i) x[i] = std::sqrt(w[i] * w[i] + x[i] * x[i] + 1.0e-30f);
}

void time_record(const Sampling& s, Records& r, bool ltime) {
  const int n = s.nfft;
  if (ltime) {
    // B mono shows channel B's response in channel A's place.
    if (s.mode == AdMode::ChannelB) std::memcpy(r.xa.data(), r.xb.data(), sizeof(float) * (n + 2));
    FSST(r.xa.data(), n);
    if (s.mode == AdMode::Stereo) FSST(r.xb.data(), n);
  } else {
    for (int i = 1; i <= n; ++i) r.xa(i) = volts_of(static_cast<float>(r.idac(i)), r.fscal);
  }
}

void TYXTIWIN(int ch, float& ylo, float& yhi) {
  const int c = ch - 1, n = nsgnl.nfft;
  const float dt = nsgnl.dt;
  float* x = chan(ch);
  int i1 = static_cast<int>(tview.tmin[c] / dt + 1.0f), i2 = static_cast<int>(tview.tmax[c] / dt + 1.0f);
  if (i1 > i2) std::swap(i1, i2);  // the editor accepts a time axis that runs backwards
  if (i1 < 1) i1 = 1;
  if (i2 > n) i2 = n;
  if (tview.lauto[c]) SMINMX(x + i1 - 1, i2 - i1 + 1, tview.ymin[c], tview.ymax[c]);
  widen(tview.ymin[c], tview.ymax[c]);
  const char* ylab;
  if (tview.ldb) {
    ylo = to_db(tview.ymin[c]);
    yhi = to_db(tview.ymax[c]);
    widen(ylo, yhi);
    ylab = "resp in dB";
  } else {
    ylo = 1000.0f * tview.ymin[c] / nsgnl.fscal;
    yhi = 1000.0f * tview.ymax[c] / nsgnl.fscal;
    ylab = "resp in mV";
  }
  SETCOLOR(colors.icolmap(kColorFore));
  if (stereo_time()) GWINDO(1, 2, 1, ch);
  else GWINDO(1, 1, 1, 1);
  DWINDO(1000.0f * tview.tmin[c], 1000.0f * tview.tmax[c], ylo, yhi);
  LOGTRN(!tview.ldb && tview.llog ? 2 : 0);
  const char* xlab = nsgnl.admode() == AdMode::ChannelB || ch == 2 ? "CH B: time (ms)" : "CH A: time (ms)";
  GRIDL(10, paxes.ntics, globals.igrd, xlab, ylab);
  if (tview.ldb) DWINDO(tview.tmin[c], tview.tmax[c], ylo, yhi);
  else DWINDO(tview.tmin[c], tview.tmax[c], tview.ymin[c], tview.ymax[c]);
  SETCOLOR(colors.icolmap(14));
  MOVEA(tview.tmin[c], 0.0f);
  DRAWA(tview.tmax[c], 0.0f);
  SETCOLOR(colors.icolmap(kColorPlot));
  if (tview.ldb) {
    float* work = sigbuf.xchirp.data();
    for (int i = 0; i < n; ++i) work[i] = to_db(x[i]);
    PLTTIME(work, n, dt);
  } else {
    PLTTIME(x, n, dt);
  }
  tview.state[c] = SVSTAT();
}

void TYXTIPL() {
  int ch = 1, iflag = 1;
  if (stereo_time()) {
    std::optional<int> a = ask_channel(" which channel (A or B):", 'A', ChannelEscape::give_up);
    if (!a) return;
    ch = *a;
  }
  const int c = ch - 1;
  const float tend = static_cast<float>(nsgnl.nfft - 1) * nsgnl.dt;
  // Escape at tmin takes the range as it was through the same checks; either
  // Escape leaves the value range as it is.
  const LimitQuestion times{.lo_prompt = " tmin (ms)",
                            .hi_prompt = " tmax (ms)",
                            .lo = &tview.tmin[c],
                            .hi = &tview.tmax[c],
                            .shown = to_ms,
                            .kept = from_ms,
                            .least = 0.0f,
                            .most = tend,
                            .order = LimitOrder::raised,
                            .order_message = " ERROR: tmax is greater than or equal to tmin. ",
                            .on_escape = LimitEscape::check,
                            .on_refusal = LimitRefusal::keep_refused_ask_again};
  if (ask_limit_pair(times) != LimitAnswer::both) return;
  if (tview.ldb) {
    float y1 = to_db(tview.ymin[c]), y2 = to_db(tview.ymax[c]);
    TYXPROMPT();
    NEWX(iflag, " ymin (dB)", y1);
    if (iflag != 0) NEWX(iflag, " ymax (dB)", y2);
    tview.ymin[c] = std::pow(10.0f, y1 / 20.0f) * nsgnl.fscal * paxes.dbref;
    tview.ymax[c] = std::pow(10.0f, y2 / 20.0f) * nsgnl.fscal * paxes.dbref;
  } else {
    float y1 = 1000.0f * tview.ymin[c] / nsgnl.fscal, y2 = 1000.0f * tview.ymax[c] / nsgnl.fscal;
    for (;;) {
      TYXPROMPT();
      NEWX(iflag, " ymin (mV)", y1);
      if (tview.llog && y1 == 0.0f) {
        TYXANYKEY(" Can't have 0.0 for log scale. ");
        continue;
      }
      break;
    }
    if (iflag != 0) NEWX(iflag, " ymax (mV)", y2);
    tview.ymin[c] = nsgnl.fscal * y1 / 1000.0f;
    tview.ymax[c] = nsgnl.fscal * y2 / 1000.0f;
  }
  tview.lauto[c] = false;
}

Command TYXTI(Command cmd) {
  if (nsgnl.fscal == 0.0f) return Command::none;
  const Sampling smp = sampling_now();
  Records rec = records_now();
  const int n = smp.nfft;
  if (!scratch_open(kUnitXa) || !scratch_open(kUnitXb))
    throw ProgramEnd{"cannot create the scratch files of the time view", 1};
  scratch_write(kUnitXa, rec.xa.data(), n + 2);
  scratch_write(kUnitXb, rec.xb.data(), n + 2);

  tview.cmd = cmd;
  tview.lenv = false;
  tview.lauto[0] = tview.lauto[1] = true;
  tview.ldb = false;
  pltst.iplot = kPlotTime;
  WAIT_PLS();
  if (cmd != Command::time_resp && cmd != Command::stimulus) throw ProgramEnd{"tyxti_1", 1};
  tview.ltime = cmd == Command::time_resp;
  time_record(smp, rec, tview.ltime);
  nsgnl.dt = grid_from_clock(nsgnl.iclk, nsgnl.nfft).dt;
  tview.tmin[0] = tview.tmin[1] = 0.0f;
  tview.tmax[0] = tview.tmax[1] = static_cast<float>(n - 1) * nsgnl.dt;
  UNWAIT_PLS();
  draw();

  std::function<bool(Command)> env = [](Command c) {
    if (c == Command::log_axis || c == Command::linear_axis) {
      tview.llog = c == Command::log_axis;
      tview.ldb = false;
      pltst.iplot = kPlotTime;
    } else if (c == Command::db_lin) {
      tview.ldb = true;
      pltst.iplot = kPlotTimeDb;
    } else if (c == Command::plot_limits) {
      TYXTIPL();
    } else {
      return false;
    }
    draw();
    return true;
  };
  run_submenu(kTime, [&](Command c) {
    if (c == Command::plot_limits) {
      TYXTIPL();
    } else if (c == Command::waterfall) {
      TYXWF(sigbuf.xa.data(), tview.ltime);
    } else if (c == Command::edit) {
      TYXED(sigbuf.xa.data(), sigbuf.xchirp.data(), tview.ltime);
    } else if (c == Command::envelope) {
      envelope_view();
      draw();
      run_submenu(kEnvelope, env);
      if (cmdst.imenu != kEnvelope && cmdst.imenu != kTime) return false;
    } else {
      return false;
    }
    draw();
    return true;
  });
  restore();
  return Command::clear;
}
