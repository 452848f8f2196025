#pragma once

#include <QByteArray>

#include <string>

namespace test {

// What must hold for any bytes read as an exchange file: a refusal names a
// line of the file, and what is accepted is a usable vehicle that writes
// and reads back the same. Empty when all holds, else what broke.
std::string ExchangeFileInvariantBroken(const QByteArray& bytes);

}  // namespace test
