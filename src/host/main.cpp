#include <QApplication>
#include <QLibrary>

// The native host: starts Qt, loads the application library and hands control to it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"));
    using EntryPoint = int (*)(int, char **);
    auto entry = reinterpret_cast<EntryPoint>(library.resolve("halvestra_app_main"));
    if (!entry) {
        qCritical("Cannot load the application library: %s", qPrintable(library.errorString()));
        return 1;
    }
    return entry(argc, argv);
}
