// Our number forms, for every number shown on screen or written to a file.
//
// Each function returns exactly w characters, right-justified, or w asterisks
// when the value does not fit. Reals are edited as floats: the argument is first
// converted to float, and the decimal rounding (to nearest, ties to even) is
// of that float's exact binary value, so fmt_F(0.125, 4, 2) is "0.12".
//
//   fmt_I(v, w)        Iw      "-" when negative; no sign otherwise.
//   fmt_F(v, w, d)     Fw.d    the zero before the point is dropped when the
//                              field is one short (".50" in F3.2); with d = 0
//                              it is kept ("0." in F2.0).
//   fmt_E(v, w, d, k)  kPEw.d  mantissa 0.ddddd (k = 0), |k| leading zeros and
//                              d+k digits (-d < k < 0), or k digits before the
//                              point and d-k+1 after (0 < k < d+2); exponent
//                              "E+dd", or "+ddd" beyond 99. Zero is 0.000E+00.
//   fmt_G(v, w, d, k)  kPGw.d  F form in w-4 columns with d significant digits
//                              followed by 4 blanks when the value rounded to d
//                              digits lies in [0.1, 10^d) or is zero (scale
//                              factor ignored there), the kPEw.d form otherwise.
//                              The boundaries are computed in float arithmetic,
//                              so the float nearest one may land on the other
//                              side (G12.5 of 0.99999499 is "  1.0000    ").
//
// The sign follows the sign bit: -0.0 and negatives that round to zero keep
// their "-". Infinities are "Inf"/"Infinity" ("-Inf"/"-Infinity") as wide as
// the field allows, NaN is "NaN"; all right-justified, asterisks below 3 (4
// for -Inf) columns. A scale factor outside the ranges above (or E/G with no
// significant digit) gives asterisks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::string fmt_I(long v, int w);
std::string fmt_F(double v, int w, int d);
std::string fmt_E(double v, int w, int d, int k = 0);
std::string fmt_G(double v, int w, int d, int k = 0);

// The read side: a number taken from a fixed-column field of a file line or
// from a typed entry, by the rules below.
//
//   fmt_field(line, from, to)  columns from..to (1-based) of line; a short line
//                              is blank on the right.
//   fmt_read_real(field)       [sign] digits [. digits] or [sign] . digits, then
//                              optionally an exponent: E, e, D or d and an
//                              optional sign, or a sign alone, then digits.
//                              The float nearest the decimal value; a value
//                              beyond the range of a float is refused.
//   fmt_read_int(field)        [sign] digits, within 16 bits.
//
// Blanks and tabs are not significant anywhere in the field, and a field of
// blanks only is zero. Anything else is refused (no value).
std::string fmt_field(std::string_view line, int from, int to);
std::optional<float> fmt_read_real(std::string_view field);
std::optional<std::int16_t> fmt_read_int(std::string_view field);
