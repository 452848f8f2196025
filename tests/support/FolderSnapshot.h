#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

#include <sys/stat.h>

// What every name in a folder is (kind and mode, owner, group, size and the
// content of a regular file), to show that something left it as it was.
struct FolderEntry {
    QString name;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    off_t size = 0;
    QByteArray content;
    bool operator==(const FolderEntry&) const = default;
};

inline std::vector<FolderEntry> FolderSnapshot(const QString& folder) {
    std::vector<FolderEntry> entries;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder + u'/' + name;
        struct stat s {};
        if (::lstat(QFile::encodeName(path).constData(), &s) != 0)
            continue;
        FolderEntry entry{name, s.st_mode, s.st_uid, s.st_gid, s.st_size, {}};
        QFile file(path);
        if (S_ISREG(s.st_mode) && file.open(QIODevice::ReadOnly))
            entry.content = file.readAll();
        entries.push_back(entry);
    }
    return entries;
}
