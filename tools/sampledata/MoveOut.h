#pragma once

#include "InstallationWay.h"
#include "runtime/AdministratorsLinks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

// A data folder --group cannot share where it lies (in its owner's home,
// or beside its owner's own settings) moved by the tool itself to a free
// name in /srv, with root's copy of the settings beside it: everything
// through the descriptors it judged, never by a name looked up again.
namespace MoveOut {

// Where the folders go.
inline constexpr const char* kSrv = "/srv";

// The settings file beside the data folder `folder`, as the tool lays it out.
QString SettingsBeside(const QString& folder);

class Move {
public:
    Move();
    Move(const Move&) = delete;
    Move& operator=(const Move&) = delete;
    ~Move();

    // Judges, before any change: the data folder `judged` still in its
    // parent, /srv a folder of root's on a way root alone holds, a free
    // name there (/srv/<name>, else /srv/<name>-2, ..., its "-etc" free
    // too), the settings file `settingsFile` a regular file of root's or of
    // the data folder's owner with one name, held to be read, and, where
    // /srv lies on another file system, every entry one the tool can copy.
    // `why` says why the folder moves. Empty where it may move; else words.
    // Where `folderStays`, the folder is not moved: only the copy of the
    // settings is put beside it, in its parent, which root alone must hold.
    QString Judge(const InstallationWay::JudgedFolder& judged, const QString& settingsFile, const QString& why,
                  bool folderStays = false);

    // The folder it goes to, and its settings file.
    const QString& Folder() const { return target_; }
    QString SettingsFile() const { return SettingsBeside(target_); }

    // Puts a copy of the judged settings beside the free name, then moves
    // the folder there: one rename, or, onto another file system, a copy
    // that is compared before the originals go. `moved` then holds the
    // folder as it lies now (O_PATH). Throws rt::Error 75 with the words of
    // what stopped it, everything it made removed and the folder where it
    // was.
    void Act(rt::OpenFolder& moved);

    // After a later failure: the folder back where it was and the settings
    // copy removed; the words of what could not go back (empty where all
    // did).
    QString PutBack();

    // Each change made, with why.
    const QStringList& Told() const { return told_; }

private:
    QString judgeSettings(const InstallationWay::JudgedFolder& judged, const QString& settingsFile,
                          const std::function<QString(const QString&)>& refuse);

    struct Held;
    std::unique_ptr<Held> held_;
    QString target_, why_;
    QStringList told_;
};

// Reads the settings file held by `held` (O_PATH, no link followed),
// which must still be `judged`: at most 1 MiB, through a descriptor opened
// again from it. Empty where it was read; else words, `shown` naming it.
QString ReadSettings(int held, const struct stat& judged, const QString& shown, QByteArray& content);

// Makes the settings folder `etc` in the held folder `above` (it must not
// exist yet), welka2000 in it and machine.conf there: root's, 0600, with
// `content`. Everything is made new, by the descriptor of the folder above
// it. Empty where it was made; else words, and nothing it made is left.
// `shown` names the file in what it says.
QString PlaceSettings(int above, const std::string& etc, const QString& shown, const QByteArray& content);

// Removes what PlaceSettings made, through `above`: empty, or words.
QString RemoveSettings(int above, const std::string& etc, const QString& shown);

}  // namespace MoveOut
