// tyxspin: a loudspeaker's directivity curves from its responses on two
// orbits; OUT.spin.csv, OUT.spin.json, OUT.spin.png and OUT.polar.png.
#include "tyxspin/run.h"

int main(int argc, char** argv) { return tyxspin_main(argc, argv); }
