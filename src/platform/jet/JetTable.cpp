#include "platform/jet/JetTable.h"

#include "platform/jet/JetAnswer.h"
#include "runtime/Error.h"
#include "runtime/SystemCause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace jet {

namespace {

[[noreturn]] void refuse(const QString& why) { throw rt::Error(0, why.toStdString()); }

QString readerProgram() {
    const QString program = QCoreApplication::applicationFilePath();
    return program.isEmpty() ? QStringLiteral("/proc/self/exe") : program;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    ::setrlimit(resource, &value);
}

struct Outcome {
    QByteArray answer;
    bool started = false;
    bool timedOut = false;
    bool tooLong = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;   // exit code, or the signal that ended it
};

Outcome runReader(const QString& path, const QString& table, int maxRows, const ReaderLimits& limits) {
    QProcess child;
    child.setProgram(readerProgram());
    child.setArguments({QString::fromLatin1(kReaderArgument), path, table, QString::number(maxRows)});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());   // libmdb's warnings
    const auto cpu = static_cast<rlim_t>(limits.cpuSeconds);
    const auto memory = static_cast<rlim_t>(limits.memoryBytes);
    child.setChildProcessModifier([cpu, memory] {
        limit(RLIMIT_CPU, cpu, cpu + 1);   // SIGXCPU, then SIGKILL a second later
        limit(RLIMIT_AS, memory, memory);
        limit(RLIMIT_FSIZE, 0, 0);          // it has no file to write
        limit(RLIMIT_CORE, 0, 0);
    });

    Outcome outcome;
    QEventLoop loop;
    QTimer killTimer;
    killTimer.setSingleShot(true);
    QObject::connect(&killTimer, &QTimer::timeout, &child, [&] {
        outcome.timedOut = true;
        child.kill();
    });
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&] {
        outcome.answer += child.readAllStandardOutput();
        if (outcome.answer.size() > limits.answerBytes && !outcome.tooLong) {
            outcome.tooLong = true;
            child.kill();
        }
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);

    child.start();
    if (!child.waitForStarted(30000))
        return outcome;
    outcome.started = true;
    killTimer.start(limits.wallSeconds * 1000);
    // Paint while waiting, but take no commands: the import is not done yet.
    if (child.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    outcome.answer += child.readAllStandardOutput();
    outcome.status = child.exitStatus();
    outcome.code = child.exitCode();
    return outcome;
}

QString causeOf(const Outcome& outcome, const ReaderLimits& limits) {
    if (!outcome.started) {
        const QByteArray program = readerProgram().toLocal8Bit();
        const int error = ::access(program.constData(), X_OK) != 0 ? errno : 0;
        return QStringLiteral("the reader could not be started%1")
            .arg(error ? QStringLiteral(" (%1)").arg(QString::fromStdString(rt::SystemCause(error))) : QString());
    }
    if (outcome.timedOut)
        return QStringLiteral("reading it took longer than %1 s").arg(limits.wallSeconds);
    if (outcome.tooLong)
        return QStringLiteral("reading it gave more than %1 MB").arg(limits.answerBytes >> 20);
    if (outcome.status == QProcess::CrashExit) {
        if (outcome.code == SIGXCPU || outcome.code == SIGKILL)
            return QStringLiteral("reading it took more than %1 s of processor time").arg(limits.cpuSeconds);
        return QStringLiteral("reading it crashed (signal %1)").arg(outcome.code);
    }
    if (outcome.code != 0)
        return QStringLiteral("reading it failed (exit code %1)").arg(outcome.code);
    return {};
}

}  // namespace

TableContents ReadTable(const QString& path, const QString& table, int maxRows, const ReaderLimits& limits) {
    const QString notVersion1 = QStringLiteral("The file '%1' is not a database of version 1.").arg(path);
    if (!QFileInfo(path).isFile())
        refuse(notVersion1);
    const Outcome outcome = runReader(path, table, maxRows, limits);
    QString cause = causeOf(outcome, limits);
    Answer answer;
    if (cause.isEmpty()) {
        try {
            answer = ParseAnswer(outcome.answer, maxRows);
        } catch (const rt::Error& error) {
            cause = QString::fromStdString(error.description());
        }
    }
    if (!cause.isEmpty())
        refuse(QStringLiteral("The file '%1' cannot be read: %2.").arg(path, cause));
    if (!answer.refusal)
        return std::move(answer.contents);
    switch (*answer.refusal) {
    case Refusal::NotVersion1:
        refuse(notVersion1);
    case Refusal::NoTable:
        refuse(QStringLiteral("The file '%1' has no table %2.").arg(path, table));
    case Refusal::TableUnreadable:
        refuse(QStringLiteral("The table %1 of the file '%2' cannot be read.").arg(table, path));
    case Refusal::TooManyRows:
        break;
    }
    refuse(QStringLiteral("The table %1 of the file '%2' holds more than %3 rows.").arg(table, path).arg(maxRows));
}

}  // namespace jet
