#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rt {

// The numbers callers test for. They keep the values the stored data and the
// messages shown to the user have always used.
enum ErrorNumber : std::int32_t {
    kInvalidCall = 5,
    kOverflow = 6,
    kSubscriptOutOfRange = 9,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
    kFileNotFound = 53,
    kDuplicateKey = 457,
};

// One failure, carrying a number and a description, thrown by the runtime
// helpers and every platform stand-in. Shown to the user as
// "description [number]".
class Error : public std::runtime_error {
public:
    Error(std::int32_t number, std::string description);

    std::int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }

    // "description [number]", the form every general message uses.
    std::string message() const;

private:
    std::int32_t number_;
    std::string description_;
};

// Builds an Error with the standard description of a runtime error number.
[[nodiscard]] Error makeError(std::int32_t number);
[[noreturn]] void raise(std::int32_t number);

// Standard description of the runtime error numbers above; empty for others.
std::string standardDescription(std::int32_t number);

}  // namespace rt
