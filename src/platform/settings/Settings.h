#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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
// Each file is reached one name at a time from the root folder, and read
// through the descriptor that way opened, never through another user's link
// (the reads give nothing, the writes are refused), nor from anything but a
// regular file of a real size (a pipe, a loop of links, a file where a
// folder belongs, a file far beyond any real size), and without blocking.
// The per-user file is moreover neither read nor written where a folder on
// its way is another user's (UserSettingsRefusal). The machine-wide file is
// for the program only in trusted hands (MachineSettingsRefusal, which its
// start asks before it reads a value): a regular file of root or of this
// user, every folder on its way root's or this user's and nobody else may
// write it (a sticky folder only for an entry in those hands).
//
// The files are in QSettings' INI form; a hand-written value that holds a
// comma must be put in double quotes. A file is parsed once for as long as
// it stays the same file.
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
// read (a missing or refused file is no error: 0).
int MachineSettingsReadError();

// A link on the way to the machine-wide file of another user than root or
// this one: the link as met on the way, and its owner.
struct OthersLink {
    QString link;
    uid_t owner = 0;
};
std::optional<OthersLink> MachineSettingsOthersLink();

// Why a settings file is neither read nor written.
struct Refusal {
    enum class Cause {
        OthersLink,    // `at` is a link of `owner`
        OthersFolder,  // `at` is a folder of `owner`
        OpenFolder,    // `at`, a folder of `owner`, may be written by others too
        OthersFile,    // the file `at` is `owner`'s
        NotRegular,    // at the file's place stands `kind`
        NotFolder,     // `at`, where a folder belongs, is `kind`
        Loop,          // the links from `at` on lead round in a loop
        TooLarge,      // the file is `size` bytes
        OpenFile,      // the file `at` of `owner` may be written by others too: `group`, `everyone`, `users`
    };
    Cause cause = Cause::OthersLink;
    QString file;   // the settings file as looked for
    QString at;     // the link, folder or file on its way that is refused
    uid_t owner = 0;
    mode_t kind = 0;
    qint64 size = 0;
    // OpenFile: who else may write it: its group `gid` (or, `listed`, a
    // group its access control list names), everyone, users the list names.
    bool group = false, everyone = false, listed = false;
    gid_t gid = 0;
    std::vector<uid_t> users;
};
// Far beyond any settings file the program or an administrator writes.
inline constexpr qint64 kLargestSettingsFile = 1 << 20;
std::optional<Refusal> MachineSettingsRefusal();
std::optional<Refusal> UserSettingsRefusal();

// The machine-wide file reached through a link: the first link on its way,
// and the file it leads to.
struct LinkedFile {
    QString link;
    QString target;
};
std::optional<LinkedFile> MachineSettingsLink();

// Where the two files are looked for or written now.
QString UserSettingsFile();
QString MachineSettingsFile();

// Every place the machine-wide file is looked for, in order, and the
// entries of XDG_CONFIG_DIRS passed over because they are no full path.
struct MachineSettingsPlaces {
    QStringList files;
    QStringList ignored;
};
MachineSettingsPlaces MachineSettingsSearch();
// Whether the machine-wide file exists where it is looked for (a file
// refused or unreadable exists).
bool MachineSettingsExist();

// Why the machine-wide file `file`, wherever it lies, is not taken from
// trusted hands, by the rule of MachineSettingsRefusal: for a judge of
// settings the program is about to be given.
std::optional<Refusal> MachineSettingsRefusalAt(const QString& file);

// Root's set-up tool judges the machine-wide file `file` once and then
// reads and writes only what that walk holds, for the rest of the process:
// its folders (steps::Hold), the file opened for reading (the values are
// parsed from it once) and the folder it is written in. MachineSettingsFile
// then names `file` without looking, and each SetMachineValue holds the
// file it wrote. `makeFolders`: the folders missing on the way are made
// first, for a file still to be written.
void HoldMachineSettings(const QString& file, bool makeFolders = false);
void ReleaseMachineSettings();
// The held file, opened O_PATH without following a link, for a change of
// its group and mode through the descriptor: -1 where none is held or it
// is missing (ENOENT), or its way may not be written (EPERM, or the cause).
int HeldMachineSettingsFile();
// What a write of the held file that was cut off left beside it under the
// writer's own temporary name (".machine.conf.<random>"), by full path.
QStringList HeldMachineSettingsLeftovers();

}  // namespace settings
