#pragma once

#include <QString>

#include <cstdint>

// Number texts of the printout, also shown by the calculation view.
namespace PrintFormat {

// "###,##0": whole, halves away from zero, thousands grouped.
QString F(double value);
QString Kg(double value);   // F & " kg"
QString Mm(double value);   // F & " mm"
// A count as the number prints: a leading blank unless negative.
QString Count(std::int32_t value);

}  // namespace PrintFormat
