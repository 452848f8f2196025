#pragma once

#include "HangBound.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

// A small ext4 file system of its own, in an image file on a loop device,
// mounted on a folder of this test as long as this lives. Needs root, a
// free loop device and ext4; `why()` tells what was missing.
class LoopFileSystem {
public:
    // `inodes`: how many files it can hold, 0 for mkfs's choice.
    explicit LoopFileSystem(int inodes = 0) {
        if (!scratch_.isValid()) {
            why_ = "no temporary folder";
            return;
        }
        image_ = scratch_.filePath(QStringLiteral("disk.img"));
        QFile file(image_);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 << 20)) {
            why_ = "no room for an image";
            return;
        }
        file.close();
        QStringList format{QStringLiteral("-q"), QStringLiteral("-F")};
        if (inodes > 0)
            format << QStringLiteral("-N") << QString::number(inodes);
        if (!run(QStringLiteral("mkfs.ext4"), format << image_)) {
            why_ = "mkfs.ext4 failed: " + last_;
            return;
        }
        mountImage();
    }
    // The disk `other` holds now, as the next start after a crash finds
    // it: copied, and checked by e2fsck, which replays its journal.
    struct AfterCrash {
        const LoopFileSystem& other;
    };
    explicit LoopFileSystem(AfterCrash crashed) {
        if (!scratch_.isValid() || crashed.other.image_.isEmpty()) {
            why_ = "no temporary folder";
            return;
        }
        image_ = scratch_.filePath(QStringLiteral("disk.img"));
        if (!QFile::copy(crashed.other.image_, image_)) {
            why_ = "no room for a copy of the image";
            return;
        }
        // 1: errors were put right, as they are after a crash.
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QStringLiteral("e2fsck"), {QStringLiteral("-fy"), image_});
        if (!check.waitForFinished(kHangBoundMs) || check.exitStatus() != QProcess::NormalExit ||
            check.exitCode() > 1) {
            why_ = "e2fsck failed: " + QString::fromLocal8Bit(check.readAll());
            return;
        }
        mountImage();
    }
    ~LoopFileSystem() {
        if (mounted_)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint_});
        if (!device_.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), device_});
    }
    LoopFileSystem(const LoopFileSystem&) = delete;
    LoopFileSystem& operator=(const LoopFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    std::string why() const { return why_.toStdString(); }
    QString path() const { return mountPoint_; }

    // The file system cut off from its disk as a crash or a power cut cuts
    // it off: what it has not yet committed to its journal never reaches the
    // image. False where the kernel refuses.
    bool cutOff() {
        return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,abort"), mountPoint_});
    }

    // An error in the file system as the kernel finds one (a bad block, a
    // damaged directory): ext4 stops every write with EROFS from then on,
    // while the mount still counts as writable. False where the kernel
    // offers no such trigger.
    bool abort() {
        QFile trigger(QStringLiteral("/sys/fs/ext4/") + QFileInfo(device_).fileName() +
                      QStringLiteral("/trigger_fs_error"));
        return trigger.open(QIODevice::WriteOnly) && trigger.write("welka test\n") > 0;
    }

private:
    void mountImage() {
        mountPoint_ = scratch_.filePath(QStringLiteral("mounted"));
        if (!QDir().mkpath(mountPoint_)) {
            why_ = "no folder to mount on";
            return;
        }
        if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image_})) {
            why_ = "no loop device: " + last_;
            return;
        }
        device_ = last_.trimmed();
        // As an administrator mounts a data disk: an error in the file
        // system turns it read-only.
        if (!run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-o"),
                                           QStringLiteral("errors=remount-ro"), device_, mountPoint_})) {
            why_ = "the ext4 image cannot be mounted: " + last_;
            return;
        }
        mounted_ = true;
        ::chmod(QFile::encodeName(mountPoint_).constData(), 0755);
    }

    bool run(const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, arguments);
        const bool ran = process.waitForFinished(kHangBoundMs) && process.exitStatus() == QProcess::NormalExit &&
                         process.exitCode() == 0;
        last_ = QString::fromLocal8Bit(process.readAll());
        if (process.error() == QProcess::FailedToStart)
            last_ = tool + QStringLiteral(" is not installed");
        return ran;
    }

    QTemporaryDir scratch_;
    QString image_, mountPoint_, device_, why_, last_;
    bool mounted_ = false;
};
