#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// The folder mounted read-only over itself, as long as this lives; files
// the program holds open stay on the mount below.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const QString& folder) : folder_(QFile::encodeName(folder)) {
        mounted_ = ::mount(folder_.constData(), folder_.constData(), nullptr, MS_BIND, nullptr) == 0;
        readOnly_ = mounted_ && ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                        nullptr) == 0;
    }
    ~ReadOnlyMount() {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool readOnly() const { return readOnly_; }
    // As an administrator puts it right.
    bool makeWritable() {
        readOnly_ = ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0;
        return !readOnly_;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    bool readOnly_ = false;
};
