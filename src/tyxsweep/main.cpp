// tyxsweep: one synchronized exponential sweep through the active back end;
// the linear impulse response and the harmonics' responses, written as
// OUT.ir.wav, OUT.frd, OUT.h2.frd .. OUT.hK.frd, OUT.csv and OUT.png.
#include "tyxsweep/run.h"

int main(int argc, char** argv) { return tyxsweep_main(argc, argv, nullptr); }
