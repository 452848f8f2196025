/*
 * Keeps program-wide state (the folder override, the ending flag, the installed translation) and
 * runs two font jobs early. The font list job first waits for the fontconfig job, so the two can
 * be begun one after the other without doing the set-up twice.
 */
#include "platform/dialogs/App.h"

#include "runtime/EarlyWork.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

namespace App {

namespace {
QString& pathOverride() {
    static QString path;
    return path;
}
bool ending = false;

bool readFontConfiguration() { return FcInit() == FcTrue; }

rt::EarlyWork<bool>& fontConfiguration() {
    static rt::EarlyWork<bool> reading(readFontConfiguration);
    return reading;
}

bool readFonts() {
    // The toolkit's list starts with fontconfig's set-up: waited for where it
    // was begun, not done a second time beside it.
    fontConfiguration().Drop();
    // The returned list is dropped; the call is made because it fills Qt's font database.
    QFontDatabase::families();
    return true;
}

rt::EarlyWork<bool>& fontReading() {
    static rt::EarlyWork<bool> reading(readFonts);
    return reading;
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

void SetInterfaceFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
}

void BeginReadingFontConfiguration() { fontConfiguration().Begin(); }

void BeginReadingFonts() { fontReading().Begin(); }

void EndReadingFonts() { fontReading().Drop(); }

void BeginEnding() { ending = true; }

bool Ending() { return ending; }

// Needs the application object, which owns the translator. After a success further calls do
// nothing; after a failure `installed` stays null, so a later call tries again.
bool InstallToolkitTranslation() {
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

}  // namespace App
