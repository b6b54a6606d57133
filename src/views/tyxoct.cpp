// 3rd_Octave: the response spectra grouped into third-octave bands, RMS per
// band, drawn as staircases over the plot on screen (channel B first).
#include <cmath>

#include "state/state.h"
#include "ui/ui.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

Bands octedges() {
  Bands f{};
  f[0] = 0.0f;
  f[1] = 14.25f;
  for (int i = 3; i <= 42; ++i) f[i - 1] = f[i - 2] * 1.259921f;  // 2^(1/3), rounded each step
  return f;
}

void octrange(const Bands& f, float df, float fmax, int& klo, int& khi) {
  klo = 1;
  for (int i = 42; i >= 3; --i)
    if (f[i - 1] - f[i - 2] > df) klo = i - 1;
  khi = 41;
  for (int i = 42; i >= 3; --i)
    if (fmax < f[i - 1]) khi = i - 1;
}

void octlevels(const float* x, int n, float df, const Bands& f, int klo, int khi, Bands& g,
               std::array<int, 42>& cnt) {
  g.fill(0.0f);
  cnt.fill(0);
  // One pass: from klo on every band is wider than a bin, so the band index
  // only ever moves on by one.
  int k = klo, count = 0;
  for (int b = 1; b <= n / 2; ++b) {
    float fb = static_cast<float>(b) * df;
    float p = x[2 * b] * x[2 * b] + x[2 * b + 1] * x[2 * b + 1];
    if (k > 41) break;  // above the last edge
    if (f[k - 1] <= fb && fb <= f[k]) {
      g[k - 1] += p;
      ++count;
    } else if (fb > f[k]) {
      cnt[k - 1] = count;
      ++k;
      if (k > 41) break;
      g[k - 1] = p;
      count = 1;
    }
  }
  if (k <= 41) cnt[k - 1] = count;
  for (int j = 1; j <= 42; ++j) {
    if (j >= klo && j <= khi && cnt[j - 1] > 0) g[j - 1] = std::sqrt(g[j - 1] / static_cast<float>(cnt[j - 1]));
    else g[j - 1] = 0.0f;
  }
}

void TYXOCT() {
  tyxdt();
  const Sampling s = sampling_now();
  const Records r = records_now();
  const float df = s.grid.df;
  WAIT_PLS();
  Bands f = octedges();
  int klo, khi;
  octrange(f, df, s.grid.fmax, klo, khi);
  Bands g;
  std::array<int, 42> cnt;
  auto band = [&](const float* x) {
    octlevels(x, s.nfft, df, f, klo, khi, g, cnt);
    GCLR();
    PLTOCT(g.data(), f.data(), s.grid.fmax);
  };
  if (has_b(s.mode)) band(r.xb.data());
  if (has_a(s.mode)) band(r.xa.data());
  UNWAIT_PLS();
}
