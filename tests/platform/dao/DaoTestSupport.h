#pragma once

#include "ErrorNumber.h"
#include "HangBound.h"
#include "SampleData.h"
#include "platform/dao/Dao.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

// What the user is told, or "(no error)".
inline std::string messageOf(const std::function<void()>& action) {
    const std::optional<rt::Error> error = raisedBy(action);
    return error ? error->description() : "(no error)";
}

// The text after `from` up to `to` (or the end) in a message.
inline QString partOf(const std::string& message, const QString& from, const QString& to = {}) {
    const QString text = QString::fromStdString(message);
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return {};
    const qsizetype begin = start + from.size();
    const qsizetype end = to.isEmpty() ? text.size() : text.indexOf(to, begin);
    return text.mid(begin, end < 0 ? -1 : end - begin);
}

// Runs a command a message printed, as printed; its output. The exit code
// is -1 where it crashed or hung.
inline QString runPrinted(const QString& command, int* exitCode = nullptr) {
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    const bool ended = shell.waitForFinished(kHangBoundMs);
    if (exitCode)
        *exitCode = ended && shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    return QString::fromUtf8(shell.readAllStandardOutput());
}

// `text` as one word for the shell, as the program quotes a printed step.
inline QString shellQuoted(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\''; }

// The refusal of a database file with `names` names opened as `name`.
inline std::string severalNames(const QString& name, int names) {
    QProcess mount;
    mount.start(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%m"), name});
    mount.waitForFinished(kHangBoundMs);
    return QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: die Datenbankdatei '%1' hat %2 Namen (harte "
                          "Verknüpfungen, wie cp -al sie anlegt). Eine Änderung über einen Namen ändert die Datei in "
                          "jedem Ordner, der sie führt: eine harte Verknüpfung ist keine Kopie, und das Programm "
                          "arbeitet mit einer solchen Datei nicht. Die anderen Namen zeigt: find %3 -xdev -samefile "
                          "%4 (auf einem großen Dateiserver kann das Minuten dauern). Ein Verwalter startet das Programm zuerst einmal in jedem dieser Ordner (es beendet "
                          "eine dort unterbrochene Änderung und lehnt dann ab). Danach, wenn niemand mit der Datenbank "
                          "arbeitet, erhält jeder Ordner bis auf einen eine eigene Datei, und seine Sperrdatei wird "
                          "gelöscht; für diesen Ordner: cp -p %4 %5 && mv %5 %4 && rm -f %6")
        .arg(name)
        .arg(names)
        .arg(shellQuoted(QString::fromUtf8(mount.readAllStandardOutput()).trimmed()), shellQuoted(name),
             shellQuoted(name + QStringLiteral(".neu")), shellQuoted(name + QStringLiteral(".lock")))
        .toStdString();
}

// A fresh sample data folder in a temporary folder for every test.
class SampleFolder : public ::testing::Test {
protected:
    static inline const QString kConnect = QStringLiteral(";pwd=31415926");

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SampleData::CreateDataFolder(dir_.path(), kConnect);
        path_ = QDir(dir_.path()).filePath(QStringLiteral("Welka2000.MDB"));
    }

    std::shared_ptr<dao::Database> open(bool exclusive = false, const QString& connect = kConnect) {
        return workspace_.OpenDatabase(path_, exclusive, false, connect);
    }

    QByteArray fileBytes() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString path_;
    dao::Workspace workspace_{QString(), QStringLiteral("admin")};
};

