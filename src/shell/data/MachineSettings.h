#pragma once

#include "platform/settings/Settings.h"

#include <QString>

// The machine-wide installation settings, read and written as the registry
// values of the original installation were.
namespace mdMain {

// The installation's key: NetPath, DetectV1 and DatabasePassword.
inline constexpr const char* kSettingsKey = "Software\\Harbelund BV\\Welka 2000\\User Settings";
// The previous version's key; only whether it exists matters.
inline constexpr const char* kVersion1Key = "Software\\Harbelund BV\\Welka";
inline constexpr const char* kNetPath = "NetPath";
inline constexpr const char* kDetectV1 = "DetectV1";
inline constexpr const char* kDatabasePassword = "DatabasePassword";

// The value's text, or `defaultValue` when the key or value is missing or
// cannot be read. Never fails.
QString RegGetString(const QString& keyPath, const QString& valueName, const QString& defaultValue);
// Creates the key when missing and sets the value. A write that is refused
// changes nothing and reports nothing.
void RegSetString(const QString& keyPath, const QString& valueName, const QString& data);
// Whether the key exists (is readable and holds anything).
bool RegKeyExists(const QString& keyPath);

// The connect string ";pwd=<DatabasePassword>" for opening the database.
// Fails as RefuseUntrustedSettings, with 3031 and a description that names the setting but never shows
// its value when the setting is missing or is not 8 decimal digits, and
// with 75 naming the file and the system's cause when the settings file
// exists but may not be read.
inline constexpr int kErrSettingsUnreadable = 75;
// `dataFolder` is the data folder the password is for (by default the one
// the program chooses), which a message for root names.
QString DatabaseConnectString(const QString& dataFolder = {});
// Fails with 3051 and the administrator's message naming what is refused
// and what to do where the machine-wide settings are not taken
// (settings::MachineSettingsRefusal): another user's link, folder or file on
// their way, a folder others may write, no regular file, a loop of links, a
// file where a folder belongs, a file far too large. Their values are then
// not read (settings::MachineValue).
void RefuseUntrustedSettings();
// Why a settings file is not taken, after "...: " in a message.
QString RefusalCause(const settings::Refusal& refusal);
// A name as messages show it (rt::ShownName).
QString Shown(const QString& name);
bool IsValidDatabasePassword(const QString& password);

}  // namespace mdMain
