// The program's start as far as its machine-wide settings go, for a test of
// tools/start.sh: where start-up would refuse them it prints the message
// the program shows on the standard error and ends with 1; else it prints
// the settings folders it was given ("settings:<XDG_CONFIG_DIRS>").
#include "runtime/Error.h"
#include "shell/data/MachineSettings.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    try {
        (void)mdMain::DatabaseConnectString();
    } catch (const rt::Error& error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::printf("settings:%s\n", dirs != nullptr && *dirs != '\0' ? dirs : "none");
    return 0;
}
