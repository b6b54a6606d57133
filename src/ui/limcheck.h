// Checks shared by the commands that set a pair of axis limits: dB values
// worked out in double precision, and whether a pair stays a pair once the
// setup file has written it in its five-digit form.
#pragma once

// The message of a pair whose two limits the setup file would write alike.
inline constexpr const char* kLimitsTooClose = " ERROR: limits too close together (5 digits are kept).";

// 20·log10(|v/ref|), computed in double so that a tiny reference cannot
// overflow the ratio; the result is kept within what a float holds.
float db_of(float v, float ref);

// The value as the setup file gives it back (its G12.5 form read again), and
// whether two limits are both finite and still two values after a save and a
// read: a pair the file would write alike comes back as an empty axis.
float as_saved(float v);
bool limits_apart(float lo, float hi);
