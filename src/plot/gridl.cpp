// Grid, frame and labels of a plot, the y axis described on the left or on
// the right (the impedance view puts its phase axis there).
#include <algorithm>

#include "plot/axes.h"

void GRIDL(int nx, int ny, int igrd, std::string_view xlab, std::string_view ylab) {
  GRID(nx, ny, std::clamp(igrd, 0, 4));
  GRLBL(xlab, ylab);
}

void GRIDR(int nx, int ny, int igrd, std::string_view xlab, std::string_view ylab) {
  GRID(nx, ny, std::clamp(igrd, 0, 4));
  GRLBR(xlab, ylab);
}
