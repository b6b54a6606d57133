// tyxroom: room-acoustic figures from an impulse response, per octave or
// third-octave band and broadband; the table, OUT.room.csv, OUT.room.json
// and OUT.room.png.
#include "tyxroom/run.h"

int main(int argc, char** argv) { return tyxroom_main(argc, argv); }
