// TYXED: the time-response editor. One channel's record below, its spectrum
// above; two markers placed with the crosshair gate the record, and
// Keep_edit keeps the gated record in the time view and its spectrum in the
// scratch copy the view restores on exit. PL4FR prepares the spectrum frame.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/fmt.h"
#include "dsp/fft.h"
#include "gterm/gterm.h"
#include "measure/scratch.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ask.h"
#include "ui/ui.h"
#include "views/crosshair.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

Spfr spfr;

std::string spectrum_ylabel() {
  if (in_db(paxes.idb)) return is_ratio(nsgnl.admode()) ? "dB re A or B" : "dB re " + fmt_G(paxes.dbref, 9, 3, 2);
  return nsgnl.admode() == AdMode::RatioAB ? "A/B" : nsgnl.admode() == AdMode::RatioBA ? "B/A" : "volts";
}

Spfr spectrum_frame(const Grid& g) {
  Spfr s;
  s.fa = std::max(g.df, paxes.flo);
  s.fb = std::min(g.fmax, paxes.fhi);
  s.fak = s.fa / 1000.0f;
  s.fbk = s.fb / 1000.0f;
  const bool logx = log_x(paxes.lgt);
  if (in_db(paxes.idb)) {
    // The frame in dB, the curve in volts on a log axis of the same span.
    s.fylo = paxes.ayl;
    s.fyhi = paxes.ayh;
    s.kframe = logx ? kScaleLogX : kScaleLinear;
    s.kcurve = logx ? kScaleLogXY : kScaleLogY;
  } else {
    s.fylo = paxes.yl;
    s.fyhi = paxes.yh;
    s.kframe = s.kcurve = paxes.lgt;
  }
  s.ylabel = spectrum_ylabel();
  return s;
}

void Spfr::frame_window() const {
  DWINDO(fak, fbk, fylo, fyhi);
  LOGTRN(kframe);
}

void Spfr::curve_window() const {
  DWINDO(fa, fb, paxes.yl, paxes.yh);
  LOGTRN(kcurve);
}

void PL4FR() { spfr = spectrum_frame(tyxdt()); }

void ed_gate(float t1, float t2, float dt, int nfft, int& i1, int& i2) {
  i1 = wf_nint(t1 / dt) + 1;
  i2 = wf_nint(t2 / dt) + 1;
  if (i1 > i2) std::swap(i1, i2);
  i1 = std::clamp(i1, 1, nfft);
  i2 = std::clamp(i2, 1, nfft);
}

std::string ed_text(float t, float v, float fscal) {
  std::string s = fmt_F(1000.0f * t, 9, 1) + " ms, " + fmt_F(1000.0f * v / fscal, 10, 3) + " mv";
  s.resize(std::max<std::size_t>(s.size(), 60), ' ');
  return s;
}

namespace {

struct Editor {
  float* x;
  float* work;
  bool ltime;
  int ch = 1, c = 0, nfft = 0, i1 = 1, i2 = 1;
  int chw = 0, chh = 0, sx0 = 0, isymax = 0, iyr = 0;
  TermState state{};

  float* rec() { return x + (ch == 2 ? kNbuf : 0); }

  void gate_work() {
    std::fill(work, work + nfft + 2, 0.0f);
    for (int i = i1; i <= i2; ++i) work[i - 1] = rec()[i - 1];
  }

  void draw() {
    NEWPAG();
    SETCOLOR(colors.icolmap(kColorFore));
    TYXHEAD();
    HEAD(tview.cmd == Command::stimulus ? "ts-edit" : "ti-edit");
    GWINDO(1, 2, 1, 2);
    DWINDO(1000.0f * tview.tmin[c], 1000.0f * tview.tmax[c], 1000.0f * tview.ymin[c] / nsgnl.fscal,
           1000.0f * tview.ymax[c] / nsgnl.fscal);
    LOGTRN(0);
    GRIDL(10, paxes.ntics, globals.igrd, "time (ms)", "resp in mV");
    DWINDO(tview.tmin[c], tview.tmax[c], tview.ymin[c], tview.ymax[c]);
    SETCOLOR(colors.icolmap(4));
    PLTTIME(work, nfft, nsgnl.dt);
    state = SVSTAT();
    SETCOLOR(colors.icolmap(kColorFore));
    GWINDO(1, 2, 1, 1);
    spfr.frame_window();
    GRIDL(-1, -1, globals.igrd, "Frequency (kHz)", spfr.ylabel.trimmed());
    spfr.curve_window();
    FAST(work, nfft);
    SETCOLOR(colors.icolmap(4));
    PLTFAST(work, nfft, nsgnl.dt);
  }

  // Edit mode: the markers. True when two were placed (the gate is set).
  bool edit() {
    const bool mouse = flags.lmouse;
    float t[2] = {0, 0};
    int m = 0;
    for (;;) {
      SETCOLOR(colors.icolmap(kColorFore));
      TYXPROMPT();
      if (mouse) {
        RPLTXT(" Edit mode: Click on left button to put a marker. ");
        NEWLIN();
        RPLTXT("            Click on right button to exit. ");
      } else {
        RPLTXT(" Edit mode: Arrow keys move the cursor in steps. +/- change step size. ");
        NEWLIN();
        RPLTXT(" <space> puts a marker.  <Enter> exits.  ");
      }
      RESTAT(state);
      // Over the record's panel.
      Crosshair cross = crosshair_in_window(cross_editor(), mouse);
      cross.xc = std::abs(cross.ixmax - cross.ixmin) / 2;
      cross.yc = isymax - std::abs(cross.iymax - cross.iymin) / 2;
      float tr = 0, vr = 0;
      auto show = [&] {
        cross.show();
        RESTAT(state);
        SETCOLOR(colors.icolmap(kColorFore));
        cross.point(tr, vr);
        MOVABS(sx0, iyr);
        // Cut to the width the top line has left of the date block.
        RPLTXT(ed_text(tr, vr, nsgnl.fscal).substr(0, 57));
        CARTN();
      };
      show();
      // The right button or Enter ends the markers, as does the second.
      while (m < 2) {
        const CrossEvent e = cross.next();
        if (e.kind == CrossKind::exit) break;
        if (e.kind == CrossKind::mark) {
          // The line of the marker, the cross a unit to its right.
          cross.hide();
          t[m++] = tr;
          RESTAT(state);
          SETCOLOR(colors.icolmap(kColorFore));
          MOVEA(tr, tview.ymin[c]);
          DRAWA(tr, tview.ymax[c]);
          ANMODE();
          cross.step_right();
          cross.place();
          continue;
        }
        if (e.kind != CrossKind::move) continue;
        cross.move(e);
        show();
      }
      cross.hide();
      if (m == 0) return false;
      if (m == 2) {
        ed_gate(t[0], t[1], nsgnl.dt, nfft, i1, i2);
        return true;
      }
      TYXANYKEY(" ERROR: Another marker is needed.  ");
    }
  }

  // Keep_edit: zeros outside the gate in the view's record, the gated
  // spectrum (in work after the drawing) in the scratch copy of the channel.
  void keep() {
    float* r = rec();
    for (int i = 1; i < i1; ++i) r[i - 1] = 0.0f;
    for (int i = i2 + 1; i <= nfft; ++i) r[i - 1] = 0.0f;
    int unit = 0;
    if (nsgnl.admode() == AdMode::ChannelA || nsgnl.admode() == AdMode::ChannelB) unit = kUnitXa;
    else if (nsgnl.admode() == AdMode::Stereo) unit = ch == 1 ? kUnitXa : kUnitXb;
    if (unit == 0 || !scratch_is_open(unit)) return;
    scratch_rewind(unit);
    scratch_write(unit, work, nfft + 2);
  }

  // The time range, then the value range, above the pictures: either order
  // (the gate takes the markers either way); Escape keeps the offered value;
  // a range of no extent is kept and asked again without a word.
  void limits() {
    const float tend = static_cast<float>(nfft - 1) * nsgnl.dt;
    const LimitQuestion times{.lo_prompt = " tmin (ms)",
                              .hi_prompt = " tmax (ms)",
                              .lo = &tview.tmin[c],
                              .hi = &tview.tmax[c],
                              .place = LimitPlace::top_line,
                              .shown = to_ms,
                              .kept = from_ms,
                              .least = 0.0f,
                              .most = tend,
                              .on_escape = LimitEscape::ignored,
                              .on_refusal = LimitRefusal::keep_refused_ask_again};
    const LimitQuestion values{.lo_prompt = " ymin (mV)",
                               .hi_prompt = " ymax (mV)",
                               .lo = &tview.ymin[c],
                               .hi = &tview.ymax[c],
                               .place = LimitPlace::top_line,
                               .shown = [](float y) { return 1000.0f * y / nsgnl.fscal; },
                               .kept = [](float mv) { return nsgnl.fscal * mv / 1000.0f; },
                               .on_escape = LimitEscape::ignored,
                               .on_refusal = LimitRefusal::keep_refused_ask_again};
    ask_limit_pair(times);
    ask_limit_pair(values);
  }
};

}  // namespace

void TYXED(float* x, float* work, bool ltime) {
  Editor e{x, work, ltime};
  e.nfft = nsgnl.nfft;
  PL4FR();
  if (colors.icurve == colors.icolmap(kColorBack)) GCLR();
  CSIZE(e.chw, e.chh);
  int sx1, sy0, sy1, ix0, ix1, iy0;
  SEETW(e.sx0, sx1, sy0, sy1);
  SEESCN(ix0, ix1, iy0, e.isymax);
  if (colors.icurve == colors.icolmap(kColorBack)) GCLR();
  disp_cross_define(13, 13, colors.icurve);
  e.iyr = static_cast<int>(e.isymax - 3.75f * e.chh);
  if (disp_mouse_reset() == -1) flags.lmouse = true;

  for (;;) {
    e.ch = 1;
    if (ltime && nsgnl.admode() == AdMode::Stereo) {
      SETCOLOR(colors.icolmap(kColorFore));
      std::optional<int> a = ask_channel(" which channel (a/b):", 'a', ChannelEscape::give_up);
      if (!a) {
        cmdst.imenu = kTime;
        return;
      }
      e.ch = *a;
    }
    e.c = e.ch - 1;
    std::copy(e.rec(), e.rec() + e.nfft, work);
    e.draw();
    if (!e.edit()) {
      cmdst.imenu = kTime;
      return;
    }
    e.gate_work();
    e.draw();
    bool again = false;
    flags.lkeys = false;
    HOME();
    SETCOLOR(colors.icolmap(kColorFore));
    run_submenu(kEdit, [&](Command cmd) {
      if (cmd == Command::save_data) {  // Keep_edit
        e.keep();
        return true;
      }
      if (cmd == Command::read_data) {  // Re_edit
        again = true;
        return false;
      }
      if (cmd == Command::plot_limits) {
        e.limits();
        e.gate_work();
        e.draw();
        HOME();
        SETCOLOR(colors.icolmap(kColorFore));
        return true;
      }
      return false;
    });
    flags.lkeys = true;
    if (!again) break;
  }
}
