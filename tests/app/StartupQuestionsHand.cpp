#include "app/Program.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>

// The program as it starts, with a hand at its message boxes: it answers
// them in turn with the answers on its command line ("No", "Ok", "Esc") and
// reports on its standard output the first box it leaves open
// ("open <n>") or, with every box answered, the main window shown
// ("running"), so that a test knows what is on the screen when it acts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList answers = QApplication::arguments().mid(1);
    const auto report = [](const QByteArray& line) {
        std::fputs((line + '\n').constData(), stdout);
        std::fflush(stdout);
    };
    int boxes = 0;
    bool reported = false;
    QPointer<QMessageBox> last;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (reported)
            return;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == QLatin1String("frmMain") && window->isVisible() &&
                    !QApplication::activeModalWidget()) {
                    reported = true;
                    report("running");
                }
            return;
        }
        if (box == last || !box->isVisible())
            return;
        last = box;
        ++boxes;
        if (boxes > answers.size()) {
            reported = true;
            report("open " + QByteArray::number(boxes));
        } else if (answers[boxes - 1] == QLatin1String("Esc")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (answers[boxes - 1] == QLatin1String("Ok")) {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else {
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        }
    });
    hand.start(20);
    return RunProgram();
}
