#include "platform/dialogs/App.h"

#include <QCoreApplication>

namespace App {

namespace {
QString& pathOverride() {
    static QString path;
    return path;
}
}  // namespace

QString Title() { return QString::fromLatin1(kTitle); }

QString HelpFile() { return QStringLiteral("WELKA 2000.HLP"); }

QString Path() {
    if (!pathOverride().isEmpty())
        return pathOverride();
    return QCoreApplication::applicationDirPath();
}

void SetPathForTesting(const QString& path) { pathOverride() = path; }

}  // namespace App
