/*
 * Turns the numbers of a vehicle into a text file and back. The file is a marker line followed by
 * one number per line, so value i stands on line i + 1. Read and ReadFile share one parser, which
 * returns either the values or a refusal naming the line at fault. Failures of the file itself are
 * thrown as rt::Error instead.
 */
#include "vehicles/VehicleExchangeFile.h"

#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"
#include "runtime/WholeFile.h"
#include "shell/data/Schema.h"
#include "shell/data/VehicleCounts.h"

#include <QDir>
#include <QFile>

#include <string>

namespace VehicleExchangeFile {

namespace {

constexpr std::int32_t kErrFileAccess = 75;

[[noreturn]] void accessFailed(const QString& path, const rt::FileFailure& failure) {
    throw rt::Error(kErrFileAccess, "Fehler beim Zugriff auf Pfad/Datei " + QDir::toNativeSeparators(path).toStdString() +
                                        ": " + rt::FailureCause(failure));
}

// Lines as the reader sees them: CR or CR LF ends one.
class LineReader {
public:
    LineReader(const QByteArray& bytes, bool truncated) : bytes_(bytes), truncated_(truncated) {}
    bool atEnd() const { return pos_ >= bytes_.size(); }
    // False when the line was cut off by the read limit.
    bool next(QByteArray& line) {
        const qsizetype cr = bytes_.indexOf('\r', pos_);
        // The last line may lack its CR when the input is whole. After a limited read it may be
        // half a number, such as 12 from 1234, so it is reported as cut off.
        if (cr < 0) {
            line = bytes_.mid(pos_);
            pos_ = bytes_.size();
            return !truncated_;
        }
        line = bytes_.mid(pos_, cr - pos_);
        pos_ = cr + 1;
        if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
            ++pos_;
        return true;
    }

private:
    // Held by reference, so the bytes must outlive the reader.
    const QByteArray& bytes_;
    bool truncated_;
    qsizetype pos_ = 0;
};

Contents refuse(Refusal::Kind kind, int line) {
    Contents c;
    c.refusal = Refusal{kind, line};
    return c;
}

Contents read(const QByteArray& bytes, bool truncated) {
    LineReader lines(bytes, truncated);
    QByteArray line;
    // The marker is compared in upper case, so any spelling of its letters passes.
    if (lines.atEnd() || !lines.next(line) || line.toUpper() != ">WELKA<")
        return refuse(Refusal::NotExchangeFile, 1);
    Contents c;
    // A short file ends the loop without a refusal here; the values it lacks keep their initial
    // contents and still meet the checks below. Lines after the last value are ignored.
    for (int i = 1; i <= kValueCount && !lines.atEnd(); ++i) {
        if (!lines.next(line))
            return refuse(Refusal::BadLine, i + 1);
        try {
            c.values[static_cast<size_t>(i)] = rt::CLng(rt::Val(line.toStdString()));
        } catch (const rt::Error&) {
            return refuse(Refusal::BadLine, i + 1);
        }
        // Text without a number can also convert to 0, so a zero counts only when the line is
        // exactly "0"; an empty line or "00" is refused.
        if (line != "0" && c.values[static_cast<size_t>(i)] == 0)
            return refuse(Refusal::BadLine, i + 1);
    }
    // Only a vehicle the views can show and calculate is let in; the first
    // unusable line in file order is named.
    const std::int32_t group = c.values[1], type = c.values[2];
    if (group < 1 || group > 4)
        return refuse(Refusal::BadLine, 2);
    const auto& types = WelkaSchema::VehicleTypes();
    if (type < 1 || type > static_cast<std::int32_t>(types.size()) ||
        types[static_cast<size_t>(type - 1)].group != group)
        return refuse(Refusal::BadLine, 3);
    if (const auto fault = WelkaSchema::CheckVehicleCounts(type, c.values[3], c.values[4]))
        return refuse(Refusal::BadLine, *fault == WelkaSchema::CountFault::Front ? 4 : 5);
    for (int i = 5; i <= kValueCount; ++i) {
        const std::int32_t v = c.values[static_cast<size_t>(i)];
        if (v < 0 || v > WelkaSchema::kMaxVehicleValue)
            return refuse(Refusal::BadLine, i + 1);
    }
    return c;
}

}  // namespace

QByteArray Text(const Values& values) {
    QByteArray text(">Welka<\r\n");
    // Values count from 1, as in the parser; element 0 is not written.
    for (int i = 1; i <= kValueCount; ++i)
        text += QByteArray::number(values[static_cast<size_t>(i)]) + "\r\n";
    return text;
}

void Write(const QString& path, const Values& values) {
    const QByteArray text = Text(values);
    // Written beside the old file and checked before it takes its place;
    // the user named it, so a link of his own or root's to a regular file is
    // written through.
    if (const rt::FileFailure failure =
            rt::WriteWholeFile(QFile::encodeName(path).toStdString(),
                               std::string_view(text.constData(), static_cast<size_t>(text.size())),
                               rt::Links::FollowToRegular))
        accessFailed(path, failure);
}

QString ProposedFileName(const QString& code) {
    QString name = code;
    // Separators and control characters would alter the path or the name: "A/12" becomes
    // "A_12.wlk".
    for (QChar& ch : name)
        if (ch == u'/' || ch == u'\\' || ch.category() == QChar::Other_Control)
            ch = u'_';
    return name + QStringLiteral(".wlk");
}

Contents Read(const QByteArray& bytes) { return read(bytes, false); }

Contents ReadFile(const QString& path) {
    // A missing file gets its own error number, apart from the access failure below.
    if (!QFile::exists(path))
        rt::raise(rt::kFileNotFound);
    std::string bytes;
    bool more = false;
    if (const rt::FileFailure failure = rt::ReadFileStart(QFile::encodeName(path).toStdString(),
                                                          rt::Links::FollowToRegular,
                                                          static_cast<std::size_t>(kMaxRead), bytes, more))
        accessFailed(path, failure);
    // Whether bytes remained beyond kMaxRead decides if an unfinished last line is accepted.
    return read(QByteArray::fromStdString(bytes), more);
}

}  // namespace VehicleExchangeFile
