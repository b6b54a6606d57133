#include "fpucheck/math_chip.h"

int MATH_CHIP(std::uint16_t word) { return (word & 2) >> 1; }
