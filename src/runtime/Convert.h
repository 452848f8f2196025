#pragma once

#include "runtime/Error.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Whole-number and single-precision conversions with the rules the stored
// data and the worked calculations rely on: round half to even, fail with
// overflow (6) instead of wrapping, fail with division by zero (11) instead
// of producing inf or NaN.
//
// Inline: the load equations call these a dozen times per load, and a call
// per helper cost more than the arithmetic. Failures leave through raise(),
// which stays out of line.
namespace rt {

namespace detail {

// Half to even by hand rather than through the floating-point environment,
// so a library that changed the rounding mode cannot change our results:
// truncation ignores that mode, and the remainder is exact for any value
// strictly inside (-2^62, 2^62).
inline long long RoundHalfEvenSmall(double value) {
    const long long whole = static_cast<long long>(value);
    const double fraction = value - static_cast<double>(whole);  // exact, in (-1, 1)
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0))
        return whole + 1;
    if (fraction < -0.5 || (fraction == -0.5 && (whole & 1) != 0))
        return whole - 1;
    return whole;
}

template <typename T>
T Narrow(double value) {
    // Within this band the rounded value fits in 64 bits; outside it (and
    // for NaN) only overflow can follow.
    constexpr double kBand = 4.0e18;
    if (!(value > -kBand && value < kBand)) [[unlikely]]
        raise(kOverflow);
    const long long r = RoundHalfEvenSmall(value);
    if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max()) [[unlikely]]
        raise(kOverflow);
    return static_cast<T>(r);
}

template <typename T>
T Checked(long long value) {
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) [[unlikely]]
        raise(kOverflow);
    return static_cast<T>(value);
}

}  // namespace detail

// Round half to even and narrow to 32 bits; overflow outside the range.
inline std::int32_t CLng(double value) { return detail::Narrow<std::int32_t>(value); }
// Round half to even and narrow to 16 bits; overflow outside the range.
inline std::int16_t CInt(double value) { return detail::Narrow<std::int16_t>(value); }

// Round to the nearest single-precision value; overflow outside its range.
inline float CSng(double value) {
    if (std::isnan(value)) [[unlikely]]
        raise(kOverflow);
    const float f = static_cast<float>(value);
    if (std::isinf(f)) [[unlikely]]
        raise(kOverflow);
    return f;
}

// Floating division that refuses a zero divisor.
inline double Divide(double numerator, double denominator) {
    if (denominator == 0.0) [[unlikely]]
        raise(kDivisionByZero);
    const double q = numerator / denominator;
    if (!std::isfinite(q)) [[unlikely]]
        raise(kOverflow);
    return q;
}

// Integer arithmetic that fails with overflow rather than wrapping.
inline std::int32_t Add32(std::int32_t a, std::int32_t b) {
    return detail::Checked<std::int32_t>(static_cast<long long>(a) + b);
}
inline std::int32_t Sub32(std::int32_t a, std::int32_t b) {
    return detail::Checked<std::int32_t>(static_cast<long long>(a) - b);
}
inline std::int32_t Mul32(std::int32_t a, std::int32_t b) {
    return detail::Checked<std::int32_t>(static_cast<long long>(a) * b);
}
inline std::int16_t Add16(std::int16_t a, std::int16_t b) {
    return detail::Checked<std::int16_t>(static_cast<long long>(a) + b);
}
inline std::int16_t Sub16(std::int16_t a, std::int16_t b) {
    return detail::Checked<std::int16_t>(static_cast<long long>(a) - b);
}
inline std::int16_t Mul16(std::int16_t a, std::int16_t b) {
    return detail::Checked<std::int16_t>(static_cast<long long>(a) * b);
}

// Whole-number division truncating toward zero; division by zero (11) on a
// zero divisor, overflow on INT32_MIN / -1.
inline std::int32_t IntDiv32(std::int32_t a, std::int32_t b) {
    if (b == 0) [[unlikely]]
        raise(kDivisionByZero);
    return detail::Checked<std::int32_t>(static_cast<long long>(a) / b);
}

}  // namespace rt
