#include "platform/dialogs/App.h"
#include "platform/jet/JetTable.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
    // As the program: a write past a file-size limit fails instead of
    // ending the process, here and in the readers started from here.
    std::signal(SIGXFSZ, SIG_IGN);
    // The version-1 import starts the running program again as its reader,
    // which answers on a descriptor of its own (its standard output is /dev/null).
    if (const int reader = jet::RunReaderIfAsked(argc, argv); reader >= 0)
        return reader;
    // Test discovery runs this binary at build time, often without a display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtimeDir;
    setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    QApplication app(argc, argv);
    App::SetInterfaceFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
