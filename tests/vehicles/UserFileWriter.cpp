// Writes a file the user named, as the program does, for tests that run it
// as another user: "print <path>" prints a page into a PDF file, "export
// <path>" writes a vehicle exchange file of an empty vehicle; a third
// argument limits the size of the files it writes, in bytes. Prints the
// refusal and ends with 1 when the file is refused.
#include "FileSizeLimit.h"
#include "platform/printer/Printer.h"
#include "runtime/Error.h"
#include "vehicles/VehicleExchangeFile.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    testsupport::ScopedFileSizeLimit limit(argc == 4 ? std::stoull(argv[3]) : 0);
    try {
        if (std::strcmp(argv[1], "print") == 0) {
            vb::PrinterObject& printer = vb::Printer();
            printer.PrintToFile(path);
            printer.Print(QStringLiteral("Seite"));
            printer.EndDoc();
        } else if (std::strcmp(argv[1], "export") == 0) {
            VehicleExchangeFile::Write(path, VehicleExchangeFile::Values{});
        } else {
            return 2;
        }
    } catch (const rt::Error& error) {
        std::fputs(error.description().c_str(), stdout);
        return 1;
    }
    return 0;
}
