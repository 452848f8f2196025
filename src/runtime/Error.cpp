#include "runtime/Error.h"

#include <utility>

namespace rt {

Error::Error(std::int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

std::string Error::message() const {
    return description_ + " [" + std::to_string(number_) + "]";
}

std::string standardDescription(std::int32_t number) {
    switch (number) {
    case kInvalidCall: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kSubscriptOutOfRange: return "Subscript out of range";
    case kDivisionByZero: return "Division by zero";
    case kTypeMismatch: return "Type mismatch";
    case kFileNotFound: return "File not found";
    case kDuplicateKey: return "This key is already associated with an element of this collection";
    default: return {};
    }
}

Error makeError(std::int32_t number) {
    std::string description = standardDescription(number);
    if (description.empty())
        description = "Application-defined or object-defined error";
    return Error(number, std::move(description));
}

void raise(std::int32_t number) {
    throw makeError(number);
}

}  // namespace rt
