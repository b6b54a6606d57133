// Clipping of points and vectors against the virtual window, and the step
// shared by every virtual move and draw.
#include <algorithm>
#include <cmath>

#include "gterm/gterm.h"
#include "gterm/module.h"

// Cuts moves and draws to the virtual window and turns what is left into screen units. V2ST sends
// draws through CLIPT and moves through PCLIPT; both answer in gterm.ivis, 0 for visible and 1 for
// not. On log axes CLIPT works on logarithms, against a rectangle that clipt_axes caches. The
// floor of 1.0E-35 keeps the logarithm of zero finite, at about -80.6.
float clipt_ln(float v) { return std::log(std::max(std::fabs(v), 1.0E-35f)); }

namespace {

// Takes the limits in either order, so an axis running from 10 down to 0 works too.
bool clipt_between(float v, float a, float b) { return a <= b ? (a <= v && v <= b) : (b <= v && v <= a); }

}  // namespace

void PCLIPT(float x, float y) {
  gterm.ivis = 0;
  if (!clipt_between(x, gterm.vxmin, gterm.vxmax) || !clipt_between(y, gterm.vymin, gterm.vymax)) gterm.ivis = 1;
}

void clipt_axes(bool& lx, bool& ly) {
  lx = false;
  ly = false;
  if (gterm.itrans == 2) {
    // The small addend keeps a stored 2.9999 from truncating to 2; 1 means log x, 2 log y, 3 both.
    int k = static_cast<int>(gterm.logkey + 0.001f);
    lx = k == 1 || k == 3;
    ly = k == 2 || k == 3;
  }
  // The rectangle is worked out once per window change.
  if (gterm.iclpok != 1) {
    // Whoever changes the limits, itrans or logkey must also clear iclpok, or the old rectangle
    // stays in use.
    float a = lx ? clipt_ln(gterm.vxmin) : gterm.vxmin, b = lx ? clipt_ln(gterm.vxmax) : gterm.vxmax;
    float c = ly ? clipt_ln(gterm.vymin) : gterm.vymin, d = ly ? clipt_ln(gterm.vymax) : gterm.vymax;
    gtmod.cxmin = std::min(a, b);
    gtmod.cxmax = std::max(a, b);
    gtmod.cymin = std::min(c, d);
    gtmod.cymax = std::max(c, d);
    gterm.iclpok = 1;
  }
}

// Leaves q unwritten when ivis comes back 1.
void CLIPT(const float p[4], float q[4]) {
  bool lx, ly;
  clipt_axes(lx, ly);
  const float cxmin = gtmod.cxmin, cxmax = gtmod.cxmax, cymin = gtmod.cymin, cymax = gtmod.cymax;
  float x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
  if (lx) { x1 = clipt_ln(x1); x2 = clipt_ln(x2); }
  if (ly) { y1 = clipt_ln(y1); y2 = clipt_ln(y2); }

  if ((x1 < cxmin && x2 < cxmin) || (x1 > cxmax && x2 > cxmax) || (y1 < cymin && y2 < cymin) ||
      (y1 > cymax && y2 > cymax)) {
    gterm.ivis = 1;
    return;
  }

  float r[4];
  // Vertical and horizontal vectors would divide by zero below. The test above has already put
  // their fixed coordinate inside, so clamping the other is enough.
  if (x2 == x1) {
    r[0] = x1; r[1] = std::clamp(y1, cymin, cymax);
    r[2] = x1; r[3] = std::clamp(y2, cymin, cymax);
  } else if (y2 == y1) {
    r[0] = std::clamp(x1, cxmin, cxmax); r[1] = y1;
    r[2] = std::clamp(x2, cxmin, cxmax); r[3] = y1;
  } else {
    const float dx = x2 - x1, dy = y2 - y1;
    auto inside = [&](float x, float y) { return cxmin <= x && x <= cxmax && cymin <= y && y <= cymax; };
    // Moves an end point outside the rectangle onto its boundary, working from
    // the unclipped start point and slopes; false when the vector misses.
    auto to_edge = [&](float& x, float& y, bool check_last) {
      if (inside(x, y)) return true;
      float ty = y;  // the y that decides which horizontal edge
      if (x < cxmin || x > cxmax) {
        float xe = x < cxmin ? cxmin : cxmax;
        // With limits 0..10 on both axes, (-5,0) to (15,20) starts at (0,5). Its end gives y = 15
        // at x = 10, which is too high, so the top edge is used instead: (5,10).
        float ye = (xe - x1) * dy / dx + y1;
        if (cymin <= ye && ye <= cymax) {
          x = xe;
          y = ye;
          return true;
        }
        ty = ye;
      }
      float ye = ty > cymax ? cymax : cymin;
      float xe = (ye - y1) * dx / dy + x1;
      if (check_last && !(cxmin <= xe && xe <= cxmax)) return false;
      x = xe;
      y = ye;
      return true;
    };
    float sx = x1, sy = y1, ex = x2, ey = y2;
    if (!to_edge(sx, sy, true)) {
      gterm.ivis = 1;
      return;
    }
    // Needs no miss test: once the start reached the rectangle, the vector is known to cross it.
    to_edge(ex, ey, false);
    r[0] = sx; r[1] = sy; r[2] = ex; r[3] = ey;
  }
  if (lx) { r[0] = std::exp(r[0]); r[2] = std::exp(r[2]); }
  if (ly) { r[1] = std::exp(r[1]); r[3] = std::exp(r[3]); }
  std::copy(r, r + 4, q);
  gterm.ivis = 0;
}

// ix and iy are set only when ivis ends as 0, so callers test it before using them.
void V2ST(int idraw, float x, float y, int& ix, int& iy) {
  if (idraw != 0) {
    float p[4] = {gterm.vxlast, gterm.vylast, x, y}, q[4];
    CLIPT(p, q);
    if (gterm.ivis != 1) {
      // The visible part starts away from where the last one ended: move there.
      if (q[0] != gterm.vxvis || q[1] != gterm.vyvis) {
        int bx, by;
        WINCOT(q[0], q[1], bx, by);
        gterm.ixcur = static_cast<std::int16_t>(bx);
        gterm.iycur = static_cast<std::int16_t>(by);
        gterm.vxvis = q[0];
        gterm.vyvis = q[1];
        gterm.ipsmov = 1;
      }
      WINCOT(q[2], q[3], ix, iy);
      gterm.vxvis = q[2];
      gterm.vyvis = q[3];
    }
  } else {
    PCLIPT(x, y);
    if (gterm.ivis == 0) {
      WINCOT(x, y, ix, iy);
      gterm.vxvis = x;
      gterm.vyvis = y;
    }
  }
  // The requested point is kept even when clipped, so the next vector starts from its true end and
  // keeps its slope.
  gterm.vxlast = x;
  gterm.vylast = y;
}
