#pragma once

#include "ErrorNumber.h"

#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/settings/Settings.h"
#include "runtime/Error.h"
#include "shell/data/MachineSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

// Both settings stores in temporary folders (never the real ones) and
// scripted message boxes and file dialogs.
class ShellData : public ::testing::Test {
protected:
    static inline const QString kPassword = QStringLiteral("31415926");
    static inline const QString kConnect = QStringLiteral(";pwd=31415926");

    void SetUp() override {
        ASSERT_TRUE(home_.isValid() && system_.isValid() && work_.isValid());
        setenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_DIRS", system_.path().toLocal8Bit().constData(), 1);
        MessageBoxScript::Begin();
        CommonDialogScript::Begin();
    }
    void TearDown() override {
        MessageBoxScript::End();
        CommonDialogScript::End();
    }

    static void setMachine(const char* name, const QString& value) {
        ASSERT_TRUE(settings::SetMachineValue(QString::fromLatin1(mdMain::kSettingsKey), QString::fromLatin1(name), value));
    }
    static QString machine(const char* name, const QString& fallback = QStringLiteral("<none>")) {
        return mdMain::RegGetString(QString::fromLatin1(mdMain::kSettingsKey), QString::fromLatin1(name), fallback);
    }

    // A copy of the built `program` in `folder`, under its own name and
    // 0755: the copy's path, or empty. Other accounts run copies, as they may
    // not pass the build's folder where the checkout lies in /root or in a
    // mktemp -d folder.
    static QString copyProgram(const QString& program, const QString& folder) {
        const QString copy = folder + u'/' + QFileInfo(program).fileName();
        if (!QFile::copy(program, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            return {};
        return copy;
    }

    // A folder of its own for /srv (a tmpfs with `options`), seen by this
    // test and what it starts: empty, or why the machine cannot give one.
    static QString privateSrv(const char* options = "mode=0755") {
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("welka-test-srv", "/srv", "tmpfs", 0, options) != 0)
            return QStringLiteral("no tmpfs on /srv in a namespace of its own: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }

    QTemporaryDir home_;
    QTemporaryDir system_;
    QTemporaryDir work_;
};

