#include "shell/data/UserSettings.h"

#include "platform/settings/Settings.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <QRegularExpression>

namespace mdMain {

std::int16_t SettingTextToInt16(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        rt::raise(rt::kTypeMismatch);
    return rt::CInt(text.trimmed().toDouble());
}

UserSettingValues ReadUserSettings() {
    const QString app = QString::fromLatin1(kUserApp);
    const QString section = QString::fromLatin1(kUserSection);
    UserSettingValues values;
    values.CalculationRoundoff = SettingTextToInt16(
        settings::GetSetting(app, section, QString::fromLatin1(kCalculationRoundoff), QStringLiteral("100")));
    values.PrintLanguage = SettingTextToInt16(
        settings::GetSetting(app, section, QString::fromLatin1(kPrintLanguage), QStringLiteral("1")));
    return values;
}

void WriteUserSettings(const UserSettingValues& values) {
    const QString app = QString::fromLatin1(kUserApp);
    const QString section = QString::fromLatin1(kUserSection);
    settings::SaveSetting(app, section, QString::fromLatin1(kCalculationRoundoff),
                          QString::number(values.CalculationRoundoff));
    settings::SaveSetting(app, section, QString::fromLatin1(kPrintLanguage),
                          QString::number(values.PrintLanguage));
}

}  // namespace mdMain
