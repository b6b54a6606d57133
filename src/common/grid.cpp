/*
 * Turns a clock or a sample period into the grid through one shared calculation.
 */
#include "common/grid.h"

Grid grid_from_clock(int iclk, int nfft) { return grid_from_period(static_cast<float>(iclk) * 1.0e-6f, nfft); }

Grid grid_from_period(float dt, int nfft) {
  Grid g;
  g.dt = dt;
  g.fmax = 0.5f / dt;
  g.df = g.fmax / static_cast<float>(nfft / 2);
  return g;
}
