#pragma once

#include <QString>

#include <cstdint>

// The two per-user settings: application "Welka 2000", section "User Settings".
namespace mdMain {

inline constexpr const char* kUserApp = "Welka 2000";
inline constexpr const char* kUserSection = "User Settings";
inline constexpr const char* kCalculationRoundoff = "Calculation Roundoff";
inline constexpr const char* kPrintLanguage = "Print Language";

struct UserSettingValues {
    std::int16_t CalculationRoundoff = 100;
    std::int16_t PrintLanguage = 1;
};

// Reads "Calculation Roundoff" (default "100") and then "Print Language"
// (default "1"), each converted to a 16-bit integer, a fraction rounded half
// to even. A text that is no number fails with 13, a number outside the
// 16-bit range with 6; the stored texts are left unchanged.
UserSettingValues ReadUserSettings();
// Writes both as plain decimal text.
void WriteUserSettings(const UserSettingValues& values);

// The text-to-number rule used above: the whole text (blanks around it
// allowed) must be a decimal number, else 13; then rounded to 16 bits.
std::int16_t SettingTextToInt16(const QString& text);

}  // namespace mdMain
