/*
 * Reads a table by starting the program a second time as a reader process under limits on time,
 * memory and answer length, so that a damaged file can bring down only that process. ReadTable
 * first checks that the file can be opened, then lets runReader work on a second thread while its
 * own event loop goes on painting. Afterwards causeOf judges how the process ended, and only when
 * it finds no fault are the collected bytes given to ParseAnswer. What goes wrong on the way
 * reaches the caller as rt::Error with number 0 and a German sentence.
 */
#include "platform/jet/JetTable.h"

#include "platform/jet/JetAnswer.h"
#include "runtime/Error.h"
#include "runtime/SystemCause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jet {

namespace {

[[noreturn]] void refuse(const QString& why) { throw rt::Error(0, why.toStdString()); }

[[noreturn]] void unreadable(const QString& path, const QString& cause) {
    refuse(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2.").arg(path, cause));
}

// applicationFilePath() is empty without an application object; the link in /proc then leads to
// the same program.
QString readerProgram() {
    const QString program = QCoreApplication::applicationFilePath();
    return program.isEmpty() ? QStringLiteral("/proc/self/exe") : program;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    ::setrlimit(resource, &value);
}

// Several fields can be set at once: a reader killed for its time has timedOut, signalled and code
// SIGKILL. causeOf therefore depends on the order in which it asks.
struct Outcome {
    QByteArray answer;
    int startError = 0;   // errno of a reader that could not be started
    bool timedOut = false;
    bool tooLong = false;
    bool signalled = false;
    int code = 0;         // exit code, or the signal that ended it
};

// A descriptor above the ones the child sets up (0 to 3), closed on exec.
int highDescriptor(int fd) {
    if (fd < 0)
        return fd;
    // Were the standard streams closed, pipe2 could hand out 0 and 1, and the child's dup2 calls
    // would overwrite its own pipe. The copy gets the lowest free number from 10 up.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // Both ends are moved before either is tested, so the destructor closes whichever
        // succeeded.
        read = highDescriptor(fds[0]);
        write = highDescriptor(fds[1]);
        return read >= 0 && write >= 0;
    }
    void closeRead() { closeFd(read); }
    void closeWrite() { closeFd(write); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    static void closeFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        // Marks the end as closed, so that the destructor after closeWrite() does not close a
        // number that has since been given to something else.
        fd = -1;
    }
};

// Starts the reader and collects its answer. Runs on a thread of its own that
// lives until the reader has ended: the reader is killed when the thread that
// started it ends (PR_SET_PDEATHSIG), and so with the program however it ends.
Outcome runReader(const std::vector<QByteArray>& arguments, const ReaderLimits& limits) {
    Outcome outcome;
    // Built before the fork because the child may not allocate memory. The pointers lead into
    // `arguments`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    const auto cpu = static_cast<rlim_t>(limits.cpuSeconds);
    const auto memory = static_cast<rlim_t>(limits.memoryBytes);

    // startFailure carries only the errno of a failed exec. Its write end is closed by a
    // successful exec, so the parent then reads an end of file instead.
    Pipe answer, startFailure;
    const int nothing = highDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nothing < 0 || !answer.open() || !startFailure.open()) {
        outcome.startError = errno;
        if (nothing >= 0)
            ::close(nothing);
        return outcome;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    // The copies dup2 makes on 0 to 3 do not carry the close-on-exec mark and so stay open in the
    // reader. The two close_range calls clear what lies above them on both sides of
    // startFailure.write, which is still needed if the exec fails.
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)   // the program ended before the line above
            ::_exit(127);
        // libmdb's messages and dumps go nowhere; the answer has its own descriptor.
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        ::dup2(answer.write, kAnswerDescriptor);
        ::close_range(kAnswerDescriptor + 1, static_cast<unsigned int>(startFailure.write - 1), 0);
        ::close_range(static_cast<unsigned int>(startFailure.write + 1), ~0u, 0);
        limit(RLIMIT_CPU, cpu, cpu + 1);   // SIGXCPU, then SIGKILL a second later
        limit(RLIMIT_AS, memory, memory);
        limit(RLIMIT_FSIZE, 0, 0);          // it has no file to write
        limit(RLIMIT_CORE, 0, 0);
        ::execv(argv[0], argv.data());
        const int error = errno;
        (void)!::write(startFailure.write, &error, sizeof error);
        ::_exit(127);
    }
    ::close(nothing);
    // The parent must give up its own write ends, or the reads below would never see an end of
    // file.
    answer.closeWrite();
    startFailure.closeWrite();
    if (child < 0) {
        outcome.startError = errno;
        return outcome;
    }
    int error = 0;
    ssize_t got;
    // Waits until the exec has succeeded or failed; the deadline is counted only from then on.
    while ((got = ::read(startFailure.read, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof error))
        outcome.startError = error;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(limits.wallSeconds);
    // Never below 0, because poll takes a negative time as "wait without end".
    const auto left = [&] {
        return static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    // Only marks the reason and kills; the waitpid loop below still has to collect the child.
    // Until that has happened its process number cannot pass to another process.
    const auto stop = [&](bool& why) {
        why = true;
        ::kill(child, SIGKILL);
    };
    char buffer[65536];
    while (!outcome.startError) {
        pollfd wait{answer.read, POLLIN, 0};
        const int ready = ::poll(&wait, 1, left());
        if (ready < 0 && errno == EINTR)
            continue;
        // 0 means the deadline has passed; a poll error other than EINTR is booked as a timeout
        // too.
        if (ready <= 0) {
            stop(outcome.timedOut);
            break;
        }
        const ssize_t n = ::read(answer.read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        outcome.answer.append(buffer, n);
        // Tested after appending, so the answer can exceed the limit by at most one buffer of
        // 65536 bytes.
        if (outcome.answer.size() > limits.answerBytes) {
            stop(outcome.tooLong);
            break;
        }
    }
    // A reader that closed its answer may still run: the deadline holds for it too.
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the reader still runs, which leaves room to look at the deadline
        // every 5 ms.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        // The two flags keep a reader already killed from being killed again, and keep one stopped
        // for its length from being reported as too slow.
        if (ended == 0 && left() == 0 && !outcome.timedOut && !outcome.tooLong)
            stop(outcome.timedOut);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.signalled = WIFSIGNALED(status);
    outcome.code = outcome.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    return outcome;
}

// The user is told what happened in a few words; what an engineer needs to
// know goes to the program's error output.
QString causeOf(const Outcome& outcome, const ReaderLimits& limits) {
    const auto told = [](const char* detail, const QString& cause) {
        qWarning("version-1 reader: %s", detail);
        return cause;
    };
    const QString damaged = QStringLiteral("die Datei ist beschädigt");
    const QString tooSlow = QStringLiteral("das Lesen dauert zu lange, die Datei ist beschädigt oder zu groß");
    // Asked first: a child whose exec failed also exits with 127, which would otherwise count as a
    // damaged file.
    if (outcome.startError)
        return QStringLiteral("das Leseprogramm kann nicht gestartet werden (%1)")
            .arg(QString::fromStdString(rt::SystemCause(outcome.startError)));
    // This and the next case must precede the signal test, since both were ended with SIGKILL and
    // would there be taken for the processor time limit.
    if (outcome.timedOut)
        return told(qPrintable(QStringLiteral("killed after %1 s").arg(limits.wallSeconds)), tooSlow);
    if (outcome.tooLong)
        return told(qPrintable(QStringLiteral("answer longer than %1 MB").arg(limits.answerBytes >> 20)),
                    QStringLiteral("die Datei ist zu groß"));
    if (outcome.signalled) {
        if (outcome.code == SIGXCPU || outcome.code == SIGKILL)
            return told(qPrintable(QStringLiteral("more than %1 s of processor time").arg(limits.cpuSeconds)), tooSlow);
        return told(qPrintable(QStringLiteral("crashed (signal %1)").arg(outcome.code)), damaged);
    }
    // The reader returns 1 when its answer could not be written whole and 2 when its arguments or
    // descriptor are unusable. A refusal is not among them: it comes with code 0 as part of the
    // answer.
    if (outcome.code != 0)
        return told(qPrintable(QStringLiteral("exit code %1").arg(outcome.code)), damaged);
    return {};
}

// The system's cause when the file cannot be opened for reading, else 0.
int openError(const QString& path) {
    // Tried here because the reader reports a file it cannot open merely as not version 1, without
    // the system's cause. O_NONBLOCK keeps the call from hanging if a named pipe has taken the
    // file's place since the stat.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

}  // namespace

TableContents ReadTable(const QString& path, const QString& table, int maxRows, const ReaderLimits& limits) {
    const QString notVersion1 = QStringLiteral("Die Datei '%1' ist keine Datenbank der Version 1.").arg(path);
    struct stat file {};
    if (::stat(path.toLocal8Bit().constData(), &file) != 0)
        unreadable(path, QString::fromStdString(rt::SystemCause(errno)));
    if (!S_ISREG(file.st_mode))
        refuse(notVersion1);
    if (const int error = openError(path))
        unreadable(path, QString::fromStdString(rt::SystemCause(error)));

    const QByteArray program = readerProgram().toLocal8Bit();
    // The order is the one RunReaderIfAsked expects: five entries, with the row limit last.
    const std::vector<QByteArray> arguments{program, QByteArray(kReaderArgument), path.toLocal8Bit(),
                                            table.toLocal8Bit(), QByteArray::number(maxRows)};
    Outcome outcome;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] { outcome = runReader(arguments, limits); }));
    // Connected before the start so the signal cannot be missed. It comes from the other thread
    // and is queued, so even a reader that ends at once still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Paint while waiting, but take no commands: the import is not done yet.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker writes into `outcome` by reference; it must be over before that is read.
    worker->wait();

    QString cause = causeOf(outcome, limits);
    Answer answer;
    if (cause.isEmpty()) {
        try {
            answer = ParseAnswer(outcome.answer, maxRows);
        } catch (const rt::Error& error) {
            qWarning("version-1 reader: %s", error.description().c_str());
            cause = QStringLiteral("die Datei ist beschädigt");
        }
    }
    if (!cause.isEmpty())
        unreadable(path, cause);
    // With 10 rows stated, 8 read ones are an error, while 12 are accepted.
    if (!answer.refusal) {
        // A count the old program left too high is no loss; rows missing are.
        if (answer.contents.rows.size() < answer.statedRows)
            unreadable(path, QStringLiteral("die Datei ist beschädigt, von den %1 Zeilen der Tabelle %2 sind nur %3 lesbar")
                                 .arg(QString::number(answer.statedRows), table,
                                      QString::number(answer.contents.rows.size())));
        return std::move(answer.contents);
    }
    // refuse and unreadable throw, so no case runs into the next; only TooManyRows leaves the
    // switch and reaches the last refusal.
    switch (*answer.refusal) {
    case Refusal::NotVersion1:
        refuse(notVersion1);
    case Refusal::NoTable:
        refuse(QStringLiteral("Die Datei '%1' enthält keine Tabelle %2.").arg(path, table));
    case Refusal::TableUnreadable:
        refuse(QStringLiteral("Die Tabelle %1 der Datei '%2' kann nicht gelesen werden: die Datei ist beschädigt.")
                   .arg(table, path));
    case Refusal::PageUnreadable:
        unreadable(path, QStringLiteral("die Datei ist beschädigt, ein Teil der Tabelle %1 fehlt").arg(table));
    case Refusal::TooManyRows:
        break;
    }
    refuse(QStringLiteral("Die Tabelle %1 der Datei '%2' enthält mehr als %3 Zeilen.")
               .arg(table, path, QString::number(maxRows)));
}

}  // namespace jet
