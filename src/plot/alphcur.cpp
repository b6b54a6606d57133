/*
 * Reports the beam position by handing both references to SEELOC.
 */
#include "gterm/gterm.h"
#include "plot/axes.h"

void ALPHCUR(int& ix, int& iy) { SEELOC(ix, iy); }
