#include "app/Program.h"
#include "platform/jet/JetTable.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Started again as the reader of a version-1 file: no window, no settings.
    if (const int reader = jet::RunReaderIfAsked(argc, argv); reader >= 0)
        return reader;
    QApplication app(argc, argv);
    return RunProgram();
}
