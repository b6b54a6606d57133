// The line style of a connection code or colour number: twenty styles in turn.
#include "plot/colors.h"

void LINE(int& istyle, int l) {
  static const int kStyles[20] = {22,   42,   64,   23,   43,   62,   82,   84,   32,   2242,
                                  2262, 4262, 4222, 4422, 1,    4442, 4462, 4264, 4242, 3235};
  // Codes below 1 have no style of their own: solid.
  istyle = l >= 1 ? kStyles[(l - 1) % 20] : 1;
}
