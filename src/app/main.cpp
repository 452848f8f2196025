#include "app/Program.h"
#include "platform/dialogs/App.h"
#include "platform/jet/JetTable.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv) {
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is told
    // like a full disk, instead of ending the program with the work unsaved.
    // The version-1 reader inherits this; its limit of 0 still stops its writes.
    std::signal(SIGXFSZ, SIG_IGN);
    // Started again as the reader of a version-1 file: no window, no settings.
    if (const int reader = jet::RunReaderIfAsked(argc, argv); reader >= 0)
        return reader;
    App::BeginReadingFontConfiguration();
    QApplication app(argc, argv);
    return RunProgram();
}
