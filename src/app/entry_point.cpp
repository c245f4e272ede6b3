#include <QApplication>
#include <QWidget>

// The library's one C entry point, called by the native host once Qt is running.
extern "C" Q_DECL_EXPORT int halvestra_app_main(int, char **)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Halvestra"));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
