/*
 * Turns an error number into a thrown Error with a German text: raise calls makeError, which asks
 * standardDescription and puts a general sentence where that returns nothing.
 */
#include "runtime/Error.h"

#include <utility>

namespace rt {

// The base class is initialised first and copies the text before the member takes it over, so
// what() and description() agree.
Error::Error(std::int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

std::string Error::message() const {
    // An overflow reads "Überlauf [6]".
    return description_ + " [" + std::to_string(number_) + "]";
}

std::string standardDescription(std::int32_t number) {
    switch (number) {
    case kInvalidCall: return "Unzulässiger Prozeduraufruf oder ungültiges Argument";
    case kOverflow: return "Überlauf";
    case kSubscriptOutOfRange: return "Index außerhalb des gültigen Bereichs";
    case kDivisionByZero: return "Division durch Null";
    case kTypeMismatch: return "Typen unverträglich";
    case kFileNotFound: return "Datei nicht gefunden";
    case kDuplicateKey: return "Dieser Schlüssel ist bereits einem Element dieser Auflistung zugeordnet";
    default: return {};
    }
}

Error makeError(std::int32_t number) {
    std::string description = standardDescription(number);
    if (description.empty())
        description = "Anwendungs- oder objektdefinierter Fehler";
    return Error(number, std::move(description));
}

void raise(std::int32_t number) {
    throw makeError(number);
}

}  // namespace rt
