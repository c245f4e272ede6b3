#include "demo/demo_pbx.h"

#include "support/fake_pbx/fake_pbx.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// Runs the demo phone system and the app signed in to it; everything ends when the app closes,
// on "q" and Enter, or on Ctrl+C. A colleague's number key and Enter make that colleague call.
namespace {

int signalPipe[2];

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// Ends the event loop on SIGINT, SIGTERM or SIGHUP, so that every daemon the demo started is
// stopped on the way out.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, onSignal);
}

void printWelcome(QTextStream &out, DemoPbx &demo)
{
    out << "\nHalvestra demo: a phone system on this computer, the app signed in to it as "
        << demo.pbx().subscriber.displayName << " (" << demo.pbx().subscriber.id << ").\n"
        << "Call a colleague from the app: ";
    QStringList names;
    for (const LiveColleague &colleague : demo.colleagues())
        names << colleague.name + QStringLiteral(" (") + colleague.number + u')';
    out << names.join(QStringLiteral(", ")) << " answer with a tone.\n"
        << "Signed out? Sign in with the address " << demo.pbx().apiUrl() << ", number "
        << demo.pbx().subscriber.id << " and password " << demo.pbx().subscriber.password
        << ".\n\n";
    for (qsizetype i = 0; i < demo.colleagues().size(); ++i)
        out << "  " << i + 1 << " and Enter: " << demo.colleagues().at(i).name << " calls you\n";
    out << "  q and Enter, or closing the app's window: the demo ends\n\n";
    out.flush();
}

// Reads the keys typed in the terminal.
void listenToTerminal(QCoreApplication &app, DemoPbx &demo, QTextStream &out)
{
    auto *keys = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(keys, &QSocketNotifier::activated, &app, [&app, &demo, &out, keys] {
        char buffer[64];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            keys->setEnabled(false); // no terminal: the app's window ends the demo
            return;
        }
        for (const char key : std::string_view(buffer, std::size_t(read))) {
            if (key == 'q') {
                app.quit();
                return;
            }
            const qsizetype colleague = key - '1';
            if (colleague < 0 || colleague >= demo.colleagues().size())
                continue;
            const QString name = demo.colleagues().at(colleague).name;
            out << (demo.callUser(colleague) ? name + QStringLiteral(" calls you.\n")
                                             : name + QStringLiteral(" is on a call already.\n"));
            out.flush();
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString executable = args.size() > 1 ? args.at(1) : QStringLiteral(HALVESTRA_APP);
    QTextStream out(stdout);
    QTextStream err(stderr);
    quitOnSignals(app);

    out << "Starting the demo phone system...\n";
    out.flush();
    DemoPbx demo;
    if (!demo.start()) {
        err << "demo: " << demo.error() << '\n';
        return 1;
    }
    if (!demo.startApp(executable)) {
        err << "demo: " << demo.error() << '\n';
        return 1;
    }
    QObject::connect(&demo, &DemoPbx::finished, &app, &QCoreApplication::quit);
    printWelcome(out, demo);
    listenToTerminal(app, demo, out);
    QCoreApplication::exec();
    out << "Stopping the demo phone system...\n";
    out.flush();
    return 0;
}
