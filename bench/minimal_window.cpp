#include <QApplication>
#include <QWidget>

// The yardstick for start-up figures: the least a Qt Widgets program does to show a window.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
