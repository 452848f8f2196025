#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// The two settings stores of the program.
//
// Per-user: keyed by application, section and key, in
// $XDG_CONFIG_HOME/welka2000/user.conf (~/.config when unset).
//
// Machine-wide: keyed by a key path ("Software\...\User Settings") and a
// value name, in welka2000/machine.conf of the system configuration folders
// ($XDG_CONFIG_DIRS, /etc/xdg when unset). The file is read from the first
// folder that holds it; ordinary users can read it but not change it.
//
// The machine-wide file is neither read nor written where its way (a folder
// of XDG_CONFIG_DIRS, welka2000, machine.conf, or a link's text on the way)
// passes a link that neither root nor this user owns: its owner could point
// it at settings of his, with his data folder and password. The reads then
// give nothing and the writes are refused; MachineSettingsOthersLink tells
// the link.
//
// The files are in QSettings' INI form; a hand-written value that holds a
// comma must be put in double quotes.
//
// Both paths are resolved on every call, so a test points them at temporary
// folders by setting the two environment variables.
namespace settings {

// The stored text, or `defaultValue` when the key is missing or the store
// cannot be read.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue);
// False when the store could not be written; nothing is then changed.
bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value);

// True when the key (a group of the machine-wide file) holds any value or subkey.
bool MachineKeyExists(const QString& keyPath);
// The value's text; nothing when the key or the value is missing.
std::optional<QString> MachineValue(const QString& keyPath, const QString& valueName);
// Creates the key when missing and sets the value. False when the store may
// not be written (nothing is then changed). Both stores keep their file's
// owner, group and mode; a file of another user is written only by root.
bool SetMachineValue(const QString& keyPath, const QString& valueName, const QString& data);

// The system's error number when the machine-wide file exists but cannot be
// read (a missing file is no error: 0).
int MachineSettingsReadError();

// A link on the way to the machine-wide file of another user than root or
// this one: the link as met on the way, and its owner.
struct OthersLink {
    QString link;
    uid_t owner = 0;
};
std::optional<OthersLink> MachineSettingsOthersLink();

// Where the two files are looked for or written now.
QString UserSettingsFile();
QString MachineSettingsFile();

}  // namespace settings
