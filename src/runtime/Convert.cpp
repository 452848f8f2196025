#include "runtime/Convert.h"

#include "runtime/Error.h"

#include <cmath>
#include <limits>

namespace rt {

namespace {

// Half to even by hand rather than through the floating-point environment,
// so a library that changed the rounding mode cannot change our results (and
// the hot path avoids reading that mode). Exact for every double: floor and
// the subtraction below are exact where a fraction can exist.
double roundHalfEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

template <typename T>
T narrow(double value) {
    if (std::isnan(value))
        raise(kOverflow);
    const double r = roundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        raise(kOverflow);
    return static_cast<T>(r);
}

template <typename T>
T checked(long long value) {
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        raise(kOverflow);
    return static_cast<T>(value);
}

}  // namespace

std::int32_t CLng(double value) { return narrow<std::int32_t>(value); }
std::int16_t CInt(double value) { return narrow<std::int16_t>(value); }

float CSng(double value) {
    if (std::isnan(value))
        raise(kOverflow);
    const float f = static_cast<float>(value);
    if (std::isinf(f))
        raise(kOverflow);
    return f;
}

double Divide(double numerator, double denominator) {
    if (denominator == 0.0)
        raise(kDivisionByZero);
    const double q = numerator / denominator;
    if (!std::isfinite(q))
        raise(kOverflow);
    return q;
}

std::int32_t Add32(std::int32_t a, std::int32_t b) { return checked<std::int32_t>(static_cast<long long>(a) + b); }
std::int32_t Sub32(std::int32_t a, std::int32_t b) { return checked<std::int32_t>(static_cast<long long>(a) - b); }
std::int32_t Mul32(std::int32_t a, std::int32_t b) { return checked<std::int32_t>(static_cast<long long>(a) * b); }
std::int16_t Add16(std::int16_t a, std::int16_t b) { return checked<std::int16_t>(static_cast<long long>(a) + b); }
std::int16_t Sub16(std::int16_t a, std::int16_t b) { return checked<std::int16_t>(static_cast<long long>(a) - b); }
std::int16_t Mul16(std::int16_t a, std::int16_t b) { return checked<std::int16_t>(static_cast<long long>(a) * b); }

std::int32_t IntDiv32(std::int32_t a, std::int32_t b) {
    if (b == 0)
        raise(kDivisionByZero);
    return checked<std::int32_t>(static_cast<long long>(a) / b);
}

}  // namespace rt
