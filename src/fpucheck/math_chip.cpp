/*
 * Masks bit 1 and shifts it down: 0x0042 gives 1.
 */
#include "fpucheck/math_chip.h"

int math_chip(std::uint16_t word) { return (word & 2) >> 1; }
