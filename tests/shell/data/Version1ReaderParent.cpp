// A program that reads a version-1 file and is killed while it does, for the
// test that its reader ends with it. Usage: welka_version1_reader_parent <file>;
// the reader's limits are a minute, longer than the test waits for it to end.
#include "platform/jet/JetTable.h"
#include "runtime/Error.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (const int reader = jet::RunReaderIfAsked(argc, argv); reader >= 0)
        return reader;
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        jet::ReadTable(QString::fromLocal8Bit(argv[1]), QStringLiteral("Voertuig"), 100, {60, 60});
    } catch (const rt::Error& error) {
        std::puts(error.description().c_str());
        return 1;
    }
    return 0;
}
