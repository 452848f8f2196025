#include "runtime/Convert.h"

#include "runtime/Error.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace rt {

namespace {

// nearbyint rounds half to even in the default rounding mode; enforce it so a
// library that changed the mode cannot change our results.
double roundHalfEven(double value) {
    if (std::fegetround() != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    return std::nearbyint(value);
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
