// Windows, transforms and the virtual-to-screen mapping.
#include <cmath>

#include "common/program_end.h"
#include "gterm/gterm.h"
#include "gterm/module.h"

void TWINDO(int ixmin, int ixmax, int iymin, int iymax) {
  gterm.itxmin = static_cast<std::int16_t>(ixmin);
  gterm.itxmax = static_cast<std::int16_t>(ixmax);
  gterm.itymin = static_cast<std::int16_t>(iymin);
  gterm.itymax = static_cast<std::int16_t>(iymax);
  RESCAL();
}

// The transform is kept, so new limits at or below zero can turn a log axis linear inside RESCAL.
void DWINDO(float xmin, float xmax, float ymin, float ymax) {
  gterm.vxmin = xmin;
  gterm.vxmax = xmax;
  gterm.vymin = ymin;
  gterm.vymax = ymax;
  RESCAL();
}

void LINTRN() {
  gterm.itrans = 1;
  gterm.logkey = 0.0f;
  RESCAL();
}

void LOGTRN(int ikey) {
  gterm.itrans = ikey == 0 ? 1 : 2;
  gterm.logkey = static_cast<float>(ikey);
  RESCAL();
}

// A log axis needs both of its window limits positive; otherwise it falls
// back to linear, for good (until the next LOGTRN).
void RESCAL() {
  // The cached clip rectangle belongs to the old window and must be rebuilt before the next
  // clipping.
  gterm.iclpok = 0;
  gterm.ivis = 0;
  if (gterm.itrans == 1) gterm.logkey = 0.0f;
  gterm.xfac = 1.0f;
  gterm.yfac = 1.0f;
  // Equal limits would divide by zero, so the program ends, on log axes too, because the linear
  // factors are computed first in either case.
  if (gterm.vxmax - gterm.vxmin == 0) throw ProgramEnd{"rescal_err1", 1};
  gterm.xfac = static_cast<float>(gterm.itxmax - gterm.itxmin) / (gterm.vxmax - gterm.vxmin);
  if (gterm.vymax - gterm.vymin == 0) throw ProgramEnd{"rescal_err2", 1};
  gterm.yfac = static_cast<float>(gterm.itymax - gterm.itymin) / (gterm.vymax - gterm.vymin);
  if (gterm.itrans == 1) return;

  // Returning here is enough: xfac and yfac already hold the linear factors.
  auto demote = [] {
    gterm.itrans = 1;
    gterm.logkey = 0.0f;
  };
  // An unusable y axis turns key 3 into 1, leaving x logarithmic. If x fails as well, the next
  // test finds key 1 and makes both axes linear.
  if (gterm.vymin <= 0 || gterm.vymax <= 0) {
    if (gterm.logkey == 3.0f) gterm.logkey = 1.0f;
    if (gterm.logkey == 2.0f) return demote();
  }
  if (gterm.vxmin <= 0 || gterm.vxmax <= 0) {
    if (gterm.logkey == 3.0f) gterm.logkey = 2.0f;
    if (gterm.logkey == 1.0f) return demote();
  }
  // Any key but 2 means x is logarithmic. For a window of 1 to 1000 on 0 to 16383, xlog0 is 0 and
  // xfac is 16383 / ln 1000, about 2371.7, so x = 10 lands on 5461, a third of the way.
  if (gterm.logkey != 2.0f) {
    gterm.xlog0 = std::log(gterm.vxmin);
    gterm.xfac = static_cast<float>(gterm.itxmax - gterm.itxmin) / (std::log(gterm.vxmax) - gterm.xlog0);
  }
  if (gterm.logkey != 1.0f) {
    gterm.ylog0 = std::log(gterm.vymin);
    gterm.yfac = static_cast<float>(gterm.itymax - gterm.itymin) / (std::log(gterm.vymax) - gterm.ylog0);
  }
}

// Virtual to screen; the conversion truncates, so offsets below the window round toward it.
void WINCOT(float x, float y, int& ix, int& iy) {
  // Nothing is clipped here. On a log axis a negative value gives NaN, which wincot_axis maps to
  // the window's low end, while zero gives minus infinity, which it saturates.
  float dx = x - gterm.vxmin, dy = y - gterm.vymin;
  if (gterm.itrans == 2) {
    int k = static_cast<int>(gterm.logkey + 0.001f);
    if (k != 2) dx = std::log(x) - gterm.xlog0;
    if (k != 1) dy = std::log(y) - gterm.ylog0;
  }
  ix = wincot_axis(dx, gterm.xfac, gterm.itxmin);
  iy = wincot_axis(dy, gterm.yfac, gterm.itymin);
}

void REVCOT(int ix, int iy, float& x, float& y) {
  float dx = static_cast<float>(ix - gterm.itxmin) / gterm.xfac;
  float dy = static_cast<float>(iy - gterm.itymin) / gterm.yfac;
  x = dx + gterm.vxmin;
  y = dy + gterm.vymin;
  if (gterm.itrans == 2) {
    int k = static_cast<int>(gterm.logkey);
    if (k == 1 || k == 3) x = std::exp(dx + gterm.xlog0);
    if (k == 2 || k == 3) y = std::exp(dy + gterm.ylog0);
  }
  // PCLIPT takes its arguments by value, so a point outside the window is still returned
  // unclipped.
  PCLIPT(x, y);
}
