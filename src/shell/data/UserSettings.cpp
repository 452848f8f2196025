/*
 * Reads and writes the two per-user numbers, which are stored as text. Reading checks first
 * whether the settings file is refused, then converts each text; one that does not convert is
 * replaced by its default and recorded, so the caller can report it.
 */
#include "shell/data/UserSettings.h"

#include "platform/settings/Settings.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"

namespace mdMain {

std::int16_t SettingTextToInt16(const QString& text) {
    if (!rt::IsNumberText(text.toStdString()))
        rt::raise(rt::kTypeMismatch);
    // Halves go to the even neighbour: "2.5" gives 2 and "3.5" gives 4. "40000" exceeds 16 bits
    // and raises the overflow that readSetting catches.
    return rt::CInt(text.trimmed().toDouble());
}

namespace {

std::int16_t readSetting(const char* key, std::int16_t fallback, std::vector<UnreadableSetting>& unreadable) {
    const QString name = QString::fromLatin1(key);
    const QString text = settings::GetSetting(QString::fromLatin1(kUserApp), QString::fromLatin1(kUserSection), name,
                                              QString::number(fallback));
    try {
        return SettingTextToInt16(text);
    } catch (const rt::Error& error) {
        // Only the two conversion errors mean a bad text; another error passes on to the caller.
        if (error.number() != rt::kTypeMismatch && error.number() != rt::kOverflow)
            throw;
        unreadable.push_back({name, text, fallback});
        return fallback;
    }
}

}  // namespace

UserSettingValues ReadUserSettings() {
    UserSettingValues values;
    if (const std::optional<settings::Refusal> refusal = settings::UserSettingsRefusal()) {
        values.refused = refusal;
        return values;
    }
    // The fallbacks repeat the member defaults of UserSettingValues, which a refused file returns,
    // so change both together.
    values.CalculationRoundoff = readSetting(kCalculationRoundoff, 100, values.unreadable);
    values.PrintLanguage = readSetting(kPrintLanguage, 1, values.unreadable);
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
