#pragma once

#include "InstallationWay.h"
#include "runtime/AdministratorsLinks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include <string>

#include <sys/stat.h>

// Root's copy of a settings file, made beside a data folder through the
// folder the tool holds, never by a name looked up again.
namespace SettingsCopy {

// A member's own settings, beside her link to a data folder that lies
// outside her home, copied as root's beside the folder itself.
class Beside {
public:
    Beside();
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;
    ~Beside();

    // Judges, before any change: `above` (the folder the walk found the
    // data folder `judged` in) root's alone, "<name>-etc" free there, and
    // `settingsFile` reached one name at a time, through no link but
    // root's or `owner`'s, a regular file of `owner`'s with one name, held
    // to be read. Empty where the copy may be made; else words.
    QString Judge(const InstallationWay::JudgedFolder& judged, const rt::OpenFolder& above,
                  const QString& settingsFile, uid_t owner);

    // Root's copy, beside the data folder.
    QString SettingsFile() const;

    // Reads the file held and makes the copy (0600, root's) through the
    // folder held. Throws rt::Error 75 with what stopped it; nothing it
    // made is then left.
    void Act();

    // The copy removed again after a later failure: empty, or words.
    QString PutBack();

    const QStringList& Told() const { return told_; }

private:
    struct Held;
    std::unique_ptr<Held> held_;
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

}  // namespace SettingsCopy
