#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The program's string table, compiled in from resources/strings.tsv.
// Loading an id that has no text fails with error 326.
QString LoadResString(int id);
bool HasResString(int id);

namespace ResStrings {

inline constexpr int kResourceNotFound = 326;

// Reads "id<TAB>text" lines with the escapes \n, \t and \\. Blank lines are
// skipped; a bad line, a bad id or a repeated id goes into `errors`.
QMap<int, QString> Parse(const QByteArray& tsv, QStringList* errors = nullptr);

}  // namespace ResStrings
