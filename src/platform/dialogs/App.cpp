#include "platform/dialogs/App.h"

#include <QApplication>
#include <QFont>

namespace App {

namespace {
QString& pathOverride() {
    static QString path;
    return path;
}
bool ending = false;
}  // namespace

QString Title() { return QString::fromLatin1(kTitle); }

QString HelpFile() { return QStringLiteral("WELKA 2000.HLP"); }

QString Path() {
    if (!pathOverride().isEmpty())
        return pathOverride();
    return QCoreApplication::applicationDirPath();
}

void SetPathForTesting(const QString& path) { pathOverride() = path; }

void SetInterfaceFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
}

void BeginEnding() { ending = true; }

bool Ending() { return ending; }

}  // namespace App
