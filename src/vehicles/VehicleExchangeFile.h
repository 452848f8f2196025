#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The vehicle exchange file (".wlk"): the marker line ">Welka<" and 36 whole
// numbers, one per line, each line ended by CR LF. Value 1 is the vehicle
// group, 2 the type, 3 to 36 the data columns of Voertuig in their order.
namespace VehicleExchangeFile {

inline constexpr int kValueCount = 36;
// Index n holds value n; index 0 is not used.
using Values = std::array<std::int32_t, kValueCount + 1>;

// The file's bytes for the values.
QByteArray Text(const Values& values);
// Writes the file in one go (nothing is left half-written); rt::Error 75
// when it cannot be written.
void Write(const QString& path, const Values& values);

// The file name Export proposes for a vehicle code: the code and ".wlk",
// with path separators and control characters made "_", so that a code
// can never point the save dialog into another folder.
QString ProposedFileName(const QString& code);

struct Refusal {
    enum Kind { NotExchangeFile, BadLine } kind;
    int line;   // the line's position in the file, for BadLine
};
struct Contents {
    Values values{};
    std::optional<Refusal> refusal;
};

// Reads a file's bytes. A line ends at CR or CR LF; an LF alone belongs to
// the line. Each value line is read by its leading number, rounded half to
// even; a line other than "0" that reads as 0, a number outside the 32-bit
// range, a group or type that does not exist, axle counts that do not fit
// the type (WelkaSchema::CheckVehicleCounts) and a length or load outside
// 0..9,999,999 refuse the file, naming the first such line. Missing lines leave their values 0; lines after 37 are ignored.
Contents Read(const QByteArray& bytes);
// The same from a file; rt::Error 53 or 75 when it cannot be read. Only the
// first kMaxRead bytes are looked at.
Contents ReadFile(const QString& path);
inline constexpr qint64 kMaxRead = 64 * 1024;

}  // namespace VehicleExchangeFile
