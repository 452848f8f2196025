// Writes a database of the previous program version with one vehicle of
// every type, for trying the version-1 import by hand:
//   welka_make_version1_file <folder>/Welka.MDB [jet3]
// Its vehicles have no loads or lengths: they show the import, not a
// calculation.
#include "Version1File.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: welka_make_version1_file <file> [jet3]\n", stderr);
        return 2;
    }
    const auto version = argc == 3 && std::strcmp(argv[2], "jet3") == 0 ? JetFile::Version::Jet3 : JetFile::Version::Jet4;
    // The tests' list, whose first vehicle has the sample tractor's code: on
    // the sample data the trial would replace that tractor.
    std::vector<Version1File::Vehicle> vehicles = Version1File::EveryType();
    vehicles.front().code = QStringLiteral("V1-1");
    try {
        Version1File::Write(QString::fromLocal8Bit(argv[1]), version, vehicles);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
