// TYXWF: the waterfall of the time view. The record is cut into windows
// overlapping by three quarters, each window's spectrum is drawn as one curve
// of an oblique stack, the earliest at the back, and a horizon of one screen
// y per pixel column hides what the curves in front already cover, so the
// whole picture is drawn in one front-to-back pass.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/fmt.h"
#include "dsp/fft.h"
#include "dsp/ham.h"
#include "gterm/gterm.h"
#include "pc/keyboard.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ask.h"
#include "ui/ui.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

int wf_index(int iw, int j, int s, int nfft) {
  int i = (iw - 4) * s + j;
  return i <= 0 ? i + nfft : i;
}

void wf_spectrum(const float* x, int iw, int w, int s, int nfft, float a, float* z) {
  std::fill(z, z + 1026, 0.0f);
  for (int j = 1; j <= w; ++j) z[j - 1] = x[wf_index(iw, j, s, nfft) - 1] - a;
  HAM(z, w);
  FAST(z, 1024);
}

int wf_windows(int nfft, int w, bool& cut) {
  int nwin = 4 * (nfft / w);
  cut = nwin > 100;
  return cut ? 100 : nwin;
}

namespace {

struct Frame {
  int ixa, ixb, iya, iyb;
};

// Ticks of one edge: along x at screen y iy (length len, upward when
// positive), or along y at screen x ix (to the right when positive).
void wf_xticks(bool logx, int iy, int len, float lo, float hi) {
  if (logx) {
    LTCKX(0, len);
    return;
  }
  float t0, st;
  NUM_TICS(lo, hi, t0, st);
  for (float t = t0; t <= hi + 0.001f * st; t += st) {
    int ix, iyy;
    WINCOT(t, 0.0f, ix, iyy);
    MOVABS(ix, iy);
    DRWABS(ix, iy + len);
  }
}

void wf_yticks(bool logy, int ix, int len, float lo, float hi, float x0) {
  if (logy) {
    LTCKY(0, len);
    return;
  }
  float t0, st;
  NUM_TICS(lo, hi, t0, st);
  for (float t = t0; t <= hi + 0.001f * st; t += st) {
    int ixx, iy;
    WINCOT(x0, t, ixx, iy);
    MOVABS(ix, iy);
    DRWABS(ix + len, iy);
  }
}

// The placing of the picture on the page: the size of one window's frame,
// the step from one window to the next behind it, the tick lengths.
struct Layout {
  int xscale = 1, yscale = 1, chw = 0, chh = 0;
  int ixmin = 0, ixmax = 0, iymin = 0, iymax = 0;
  int pw = 0, ph = 0, dx = 1, dy = 1, tkx = 0, tky = 0;
  int nwin = 0;

  // The frame of window iw (nwin at the front, 1 at the back).
  Frame frame(int iw) const {
    Frame f;
    f.ixa = ixmin + (nwin - iw) * dx;
    f.ixb = f.ixa + pw - 1;
    f.iya = iymin + (nwin - iw) * dy;
    f.iyb = f.iya + ph - 1;
    return f;
  }
};

// The horizon: the highest screen y drawn so far in each pixel column.
struct Horizon {
  int xscale, pxmax;
  std::vector<std::int16_t> h;
  Horizon(int xscale, int ixmax, int iymin)
      : xscale(xscale), pxmax(std::min(ixmax / xscale, 1023)),
        h(static_cast<std::size_t>(pxmax) + 1, static_cast<std::int16_t>(iymin)) {}
  int at(int ix) const { return int{h[static_cast<std::size_t>(std::clamp(ix / xscale, 0, pxmax))]}; }
};

struct Waterfall {
  const float* x;
  bool ltime;
  Grid grid;     // of the 1024-point transforms
  Sampling smp;  // the record's settings, taken anew for each picture
  std::int16_t w = 0;
  int nwin = 0, s = 0, ch = 1;
  bool asked = false;

  // The questions of a picture; false when it is not to be drawn.
  bool ask() {
    const int nfft = smp.nfft;
    if (!asked) w = static_cast<std::int16_t>(std::clamp(nfft / 4, 16, 1024));
    asked = true;
    int iflag = 1;
    for (;;) {
      TYXPROMPT();
      NEWI(iflag, " window size (16 to 1024, 0 - exit): ", w);
      if (iflag == 0 || w == 0) return false;
      if (w < 16 || w > 1024) TYXANYKEY(" Window size is out of bounds.");
      else if (w > nfft) TYXANYKEY(" Window size is greater than fft length.");
      else break;
    }
    bool cut;
    nwin = wf_windows(nfft, w, cut);
    s = w / 4;
    if (cut) TYXANYKEY(" Number of windows greater than 100, set to 100.");
    ch = 1;
    if (ltime && smp.mode == AdMode::Stereo) {
      std::optional<int> a = ask_channel(" which channel: ", 'a', ChannelEscape::give_up);
      if (!a) return false;
      ch = *a;
    }
    return true;
  }

  // A new page with the heading, and the windows placed on it: the front
  // one at the lower right, each earlier one a step up and to the left.
  Layout page() const {
    Layout L;
    L.nwin = nwin;
    SEESCL(L.xscale, L.yscale);
    CSIZE(L.chw, L.chh);
    NEWPAG();
    SETCOLOR(colors.icolmap(kColorFore));
    HEAD("water-fall");
    GWINDO(1, 1, 1, 1);
    SEETW(L.ixmin, L.ixmax, L.iymin, L.iymax);
    const int W = L.ixmax - L.ixmin + 1, Hh = L.iymax - L.iymin + 1;
    L.pw = static_cast<int>(0.7 * W);
    L.ph = static_cast<int>(0.7 * Hh);
    L.tky = static_cast<int>(std::max(4.0, 0.008 * L.ph));
    L.tkx = static_cast<int>(std::max(4.0, 0.008 * L.pw));
    L.dx = nwin > 1 ? std::max(1, (W - L.pw) / (nwin - 1)) : 1;
    L.dy = nwin > 1 ? std::max(1, (Hh - L.ph) / (nwin - 1)) : 1;
    L.ixmin = L.ixmax - L.pw - (nwin - 1) * L.dx;
    return L;
  }

  // The front window's frame: its left and lower edges, their ticks and the
  // frequency axis's title and end numbers.
  static void front_axes(const Layout& L, const Frame& f, const Spfr& fr, bool logx, bool logy) {
    MOVABS(f.ixa, f.iyb);
    DRWABS(f.ixa, f.iya);
    DRWABS(f.ixb, f.iya);
    wf_xticks(logx, f.iya, L.tky, fr.fak, fr.fbk);
    wf_yticks(logy, f.ixa, L.tkx, fr.fylo, fr.fyhi, fr.fak);
    const std::string xl = "frequency (kHz)";
    MOVABS((f.ixa + f.ixb - static_cast<int>(xl.size()) * L.chw) / 2, f.iya - L.chh - L.chh / 2);
    PHOR(xl);
    LBAX(fr.fak, f.ixa + L.chw / 4, f.iya - L.chh - L.chh / 4, 0);
    LBAX(fr.fbk, f.ixb - L.chw / 4, f.iya - L.chh - L.chh / 4, 0);
  }

  // The back window's frame, the edges that join it to the front one, the
  // value axis on its right and the time axis along the lower right diagonal.
  void back_axes(const Layout& L, const Frame& f, const Frame& front, const Spfr& fr, bool logx, bool logy,
                 const std::string& ylab, const Horizon& hz) const {
    MOVABS(f.ixb, f.iya);
    DRWABS(f.ixb, f.iyb);
    MOVABS(f.ixb, f.iya);
    DRWABS(front.ixb, front.iya);
    MOVABS(front.ixa, front.iyb);
    DRWABS(f.ixa, f.iyb);
    DRWABS(f.ixb, f.iyb);
    MOVABS(f.ixa, f.iyb);
    DRWABS(f.ixa, std::max(hz.at(f.ixa), f.iya));
    wf_xticks(logx, f.iyb, -L.tky, fr.fak, fr.fbk);
    wf_yticks(logy, f.ixb, -L.tkx, fr.fylo, fr.fyhi, fr.fak);
    const int ny = static_cast<int>(ylab.size());
    const int chw = L.chw, chh = L.chh;
    MOVABS(f.ixb + 3 * chw, (f.iya + f.iyb + (ny - 1) * chh) / 2);
    PVER(ylab);
    LBAX(fr.fylo, f.ixb + chw, f.iya - chh / 4, 1);
    LBAX(fr.fyhi, f.ixb + chw, f.iyb - chh / 4, 1);
    // The time axis runs along the lower right diagonal, 0 at the back.
    const std::string tl = "time (ms)";
    MOVABS((f.ixb + front.ixb) / 2 + 2 * chw, (f.iya + front.iya) / 2 - chh / 2);
    PHOR(tl);
    LBAX(1000.0f * static_cast<float>(smp.nfft - 1) * smp.grid.dt, front.ixb + 2 * chw + chw / 2,
         front.iya - chh / 4, 1);
    LBAX(0.0f, f.ixb + 3 * chw, f.iya - chh - chh / 2, 1);  // clear of the y range's number
  }

  // One window's spectrum z as a curve in frame f, hidden where the horizon
  // already covers it.
  void curve(const Frame& f, const Spfr& fr, const float* z, Horizon& hz, std::vector<WfPt>& pts) const {
    fr.curve_window();
    for (int k = 0; k < 512; ++k) {
      float fk = std::clamp(static_cast<float>(k) * grid.df, fr.fa, fr.fb);
      float re = z[2 * k], im = k == 0 ? 0.0f : z[2 * k + 1];
      float v = std::clamp(std::sqrt(re * re + im * im) + 1.0e-35f, paxes.yl, paxes.yh);
      WINCOT(fk, v, pts[static_cast<std::size_t>(k)].ix, pts[static_cast<std::size_t>(k)].iy);
    }
    MOVABS(f.ixa, std::max(hz.at(f.ixa), f.iya));
    wf_horizon(hz.h.data(), hz.xscale, f.ixa, f.iya, pts.data(), 512, [](int ix, int iy) { DRWABS(ix, iy); });
  }

  // The picture; false when Escape abandoned it.
  bool draw() {
    const int nfft = smp.nfft;
    const float* xc = x + (ch == 2 ? kNbuf : 0);
    const Layout L = page();

    const Spfr fr = spectrum_frame(grid);
    const bool logx = log_x(paxes.lgt);
    const bool logy_frame = fr.kframe >= 2;
    const std::string ylab = spectrum_ylabel();
    Horizon hz(L.xscale, L.ixmax, L.iymin);

    const int ntail = wf_nint(0.1 * nfft);
    double sum = 0;
    for (int i = nfft - ntail + 1; i <= nfft; ++i) sum += xc[i - 1];
    const float a = ntail > 0 ? static_cast<float>(sum / ntail) : 0.0f;

    float* z = sigbuf.xchirp.data();
    Frame front{};
    std::vector<WfPt> pts(512);
    for (int iw = nwin; iw >= 1; --iw) {
      // A key while drawing is taken so it reaches no later reader; Escape
      // abandons the picture.
      if (pc::key_waiting()) {
        int k = pc::read_whole_key();
        if (k == pc::kKeyEsc) return false;
      }
      wf_spectrum(xc, iw, w, s, nfft, a, z);
      Frame f = L.frame(iw);
      TWINDO(f.ixa, f.ixb, f.iya, f.iyb);
      SETCOLOR(colors.icolmap(kColorFore));
      if (iw == nwin || iw == 1) fr.frame_window();
      if (iw == nwin) {
        front = f;
        front_axes(L, f, fr, logx, logy_frame);
      }
      if (iw == 1) back_axes(L, f, front, fr, logx, logy_frame, ylab, hz);
      curve(f, fr, z, hz, pts);
    }
    ANMODE();
    HOME();
    SETCOLOR(colors.icolmap(kColorFore));
    PHOR(" nfft = " + fmt_I(nfft, 5) + ";" + "  wndw size = " + fmt_I(w, 4) + ";" + "  no. of wndw = " +
         fmt_I(nwin, 3));
    return true;
  }
};

}  // namespace

void TYXWF(float* x, bool ltime) {
  flags.lkeys = false;
  // The block takes the grid of the 1024-point transforms and keeps it until
  // a command derives its own: a Limits meanwhile bounds flo by this df.
  const Grid grid = grid_from_clock(nsgnl.iclk, 1024);
  install_grid(grid);
  Waterfall v{x, ltime, grid, {}};
  // The settings are taken for each picture: the a/d mode may have been set
  // in the menus before a Repeat.
  auto picture = [&] {
    v.smp = sampling_now();
    return v.ask() && v.draw();
  };
  if (picture()) {
    run_submenu(kWaterfall, [&](Command cmd) { return cmd == Command::replot && picture(); });
  }
  // Every way out (eXit, 0 or Escape at the question, Escape while drawing)
  // leaves the TIME menu on the bar: the menu held before the last key may be
  // the WATERFALL menu itself after a Repeat, whose Repeat the time view
  // would take for a command that ends it.
  cmdst.imenu = kTime;
  flags.lkeys = true;
}
