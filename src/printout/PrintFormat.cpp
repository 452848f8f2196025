/*
 * Builds the printout's number texts: Kg and Mm append their unit to F's grouped whole number,
 * while Count leaves digits ungrouped.
 */
#include "printout/PrintFormat.h"

#include "runtime/Text.h"

namespace PrintFormat {

QString F(double value) { return QString::fromStdString(rt::FormatThousands(value)); }
QString Kg(double value) { return F(value) + QStringLiteral(" kg"); }
QString Mm(double value) { return F(value) + QStringLiteral(" mm"); }
QString Count(std::int32_t value) {
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

}  // namespace PrintFormat
