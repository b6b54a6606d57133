#pragma once
#include <cstdint>

// Coprocessor flag of the equipment word: bit 1, shifted down to 0 or 1.
int math_chip(std::uint16_t word);
