#pragma once

#include "platform/settings/Settings.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The two per-user settings: application "Welka 2000", section "User Settings".
namespace mdMain {

inline constexpr const char* kUserApp = "Welka 2000";
inline constexpr const char* kUserSection = "User Settings";
inline constexpr const char* kCalculationRoundoff = "Calculation Roundoff";
inline constexpr const char* kPrintLanguage = "Print Language";

// A stored setting whose text is no 16-bit number; its default is used instead.
struct UnreadableSetting {
    QString key;
    QString text;
    std::int16_t used = 0;
};

struct UserSettingValues {
    std::int16_t CalculationRoundoff = 100;
    std::int16_t PrintLanguage = 1;
    std::vector<UnreadableSetting> unreadable;
    // Why the settings file is neither read nor written; nothing when it is used.
    std::optional<settings::Refusal> refused;
};

// Reads "Calculation Roundoff" (default "100") and then "Print Language"
// (default "1"), each converted to a 16-bit integer, a fraction rounded half
// to even. A text that is no number, or a number outside the 16-bit range,
// gives the default and is listed in `unreadable`; nothing is written here,
// so the default replaces the stored text only when the settings are written.
// A file that is not taken (settings::UserSettingsRefusal) gives both
// defaults and is never written.
UserSettingValues ReadUserSettings();
// Writes both as plain decimal text.
void WriteUserSettings(const UserSettingValues& values);

// The text-to-number rule used above: the whole text (blanks around it
// allowed) must be a decimal number, else 13; then rounded to 16 bits.
std::int16_t SettingTextToInt16(const QString& text);

}  // namespace mdMain
