#pragma once

#include <cstdint>

// Whole-number and single-precision conversions with the rules the stored
// data and the worked calculations rely on: round half to even, fail with
// overflow (6) instead of wrapping, fail with division by zero (11) instead
// of producing inf or NaN.
namespace rt {

// Round half to even and narrow to 32 bits; overflow outside the range.
std::int32_t CLng(double value);
// Round half to even and narrow to 16 bits; overflow outside the range.
std::int16_t CInt(double value);
// Round to the nearest single-precision value; overflow outside its range.
float CSng(double value);

// Floating division that refuses a zero divisor.
double Divide(double numerator, double denominator);

// Integer arithmetic that fails with overflow rather than wrapping.
std::int32_t Add32(std::int32_t a, std::int32_t b);
std::int32_t Sub32(std::int32_t a, std::int32_t b);
std::int32_t Mul32(std::int32_t a, std::int32_t b);
std::int16_t Add16(std::int16_t a, std::int16_t b);
std::int16_t Sub16(std::int16_t a, std::int16_t b);
std::int16_t Mul16(std::int16_t a, std::int16_t b);

// Whole-number division truncating toward zero; division by zero (11) on a
// zero divisor, overflow on INT32_MIN / -1.
std::int32_t IntDiv32(std::int32_t a, std::int32_t b);

}  // namespace rt
