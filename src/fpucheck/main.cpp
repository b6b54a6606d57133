// fpucheck: tells through its exit code alone whether the equipment list
// shows a math coprocessor (1) or not (0). Prints nothing, reads nothing.
#include "fpucheck/math_chip.h"
#include "pc/equipment.h"

int main() { return math_chip(pc::equipment_word()); }
