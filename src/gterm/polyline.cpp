// A curve drawn point after point as DRAWA draws it, at a fraction of the
// cost on log axes: DRAWA takes the log of both ends of every vector to clip
// it, turns the clipped ends back with exp and WINCOT takes their logs again.
// Here a vector whose ends both lie inside the window, following one that
// ended where it starts, is mapped straight from the logs taken once per
// point; any other vector is left to DRAWA itself, from the state it would
// have found.
#include <cmath>
#include <cstring>
#include <vector>

#include "gterm/gterm.h"
#include "gterm/module.h"

namespace {

// Beyond this ln value exp may overflow: such a point goes through DRAWA.
constexpr float kPolyLnMax = 87.0f;

// The screen coordinate WINCOT gives the log-axis point exp(l): it maps
// log(exp(l)), which may come back from l by a rounding of each function.
// Both lie within 1.3e-7 (1 + |l|) of l (each is good to one unit in the last
// place), and the mapping never goes back as its argument grows, so when the
// two ends of a band twice as wide around l map alike, that is the answer;
// else (one point in a hundred or so, on a pixel boundary) the same
// log(exp(l)) as WINCOT's is mapped.
[[gnu::noinline]] int poly_log_axis_exact(float l, float l0, float fac, int it0) {
  return wincot_axis(std::log(std::exp(l)) - l0, fac, it0);
}
inline int poly_log_axis(float l, float l0, float fac, int it0) {
  const float d = 2.5e-7f + 2.5e-7f * std::fabs(l);
  const int lo = wincot_axis((l - d) - l0, fac, it0), hi = wincot_axis((l + d) - l0, fac, it0);
  return lo == hi ? lo : poly_log_axis_exact(l, l0, fac, it0);
}

// The logs of the last x values drawn on a log axis: the next curve on the
// same abscissas (the same frequency grid, mostly) takes them from here.
struct PolyLnCache {
  std::vector<float> x, ln;
};
PolyLnCache poly_cache;

const float* poly_ln_of(const float* x, int n) {
  const std::size_t m = static_cast<std::size_t>(n);
  if (poly_cache.x.size() != m || std::memcmp(poly_cache.x.data(), x, m * sizeof(float)) != 0) {
    poly_cache.x.assign(x, x + m);
    poly_cache.ln.resize(m);
    for (std::size_t i = 0; i < m; ++i) poly_cache.ln[i] = clipt_ln(x[i]);
  }
  return poly_cache.ln.data();
}

// The virtual value CLIPT hands on for a point at clip units u.
float poly_virtual(float u, bool lg) { return lg ? std::exp(u) : u; }

}  // namespace

void draw_polyline(const float* x, const float* y, int n) {
  if (n <= 0) return;
  const int k = static_cast<int>(gterm.logkey + 0.001f);
  if (gterm.itrans == 2 && (k < 1 || k > 3)) {  // no such key is set: DRAWA knows what it does
    for (int i = 0; i < n; ++i) DRAWA(x[i], y[i]);
    return;
  }
  bool lx, ly;
  clipt_axes(lx, ly);
  const float cxmin = gtmod.cxmin, cxmax = gtmod.cxmax, cymin = gtmod.cymin, cymax = gtmod.cymax;
  auto inside = [&](float u, float v) {
    return cxmin <= u && u <= cxmax && cymin <= v && v <= cymax && (!lx || std::fabs(u) <= kPolyLnMax) &&
           (!ly || std::fabs(v) <= kPolyLnMax);
  };
  // The previous point in clip units, whether it is inside, and whether the
  // last visible end (vxvis, vyvis) is that point, so that a vector from it
  // needs no move; `owed`: vxvis, vyvis are that point but not yet stored.
  float pu = lx ? clipt_ln(gterm.vxlast) : gterm.vxlast, pv = ly ? clipt_ln(gterm.vylast) : gterm.vylast;
  bool pin = inside(pu, pv);
  bool at_prev = gterm.vxvis == poly_virtual(pu, lx) && gterm.vyvis == poly_virtual(pv, ly);
  bool owed = false;
  const float* lnx = lx ? poly_ln_of(x, n) : x;
  for (int i = 0; i < n; ++i) {
    const float u = lnx[i], v = ly ? clipt_ln(y[i]) : y[i];
    const bool in = inside(u, v);
    if (in && pin && at_prev) {
      // CLIPT leaves such a vector whole: its end is exp(u), exp(v) (or u, v).
      const int ix = lx ? poly_log_axis(u, gterm.xlog0, gterm.xfac, gterm.itxmin)
                        : wincot_axis(u - gterm.vxmin, gterm.xfac, gterm.itxmin);
      const int iy = ly ? poly_log_axis(v, gterm.ylog0, gterm.yfac, gterm.itymin)
                        : wincot_axis(v - gterm.vymin, gterm.yfac, gterm.itymin);
      owed = true;
      gterm.ivis = 0;
      movabs_draw_to(ix, iy);
    } else {
      if (owed) {
        gterm.vxvis = poly_virtual(pu, lx);
        gterm.vyvis = poly_virtual(pv, ly);
        owed = false;
      }
      if (i > 0) {
        gterm.vxlast = x[i - 1];
        gterm.vylast = y[i - 1];
      }
      DRAWA(x[i], y[i]);
      at_prev = gterm.vxvis == poly_virtual(u, lx) && gterm.vyvis == poly_virtual(v, ly);
    }
    pu = u;
    pv = v;
    pin = in;
  }
  if (owed) {
    gterm.vxvis = poly_virtual(pu, lx);
    gterm.vyvis = poly_virtual(pv, ly);
  }
  gterm.vxlast = x[n - 1];
  gterm.vylast = y[n - 1];
}
