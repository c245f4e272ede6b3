#include "demo/demo_pbx.h"

#include "features/desktop/desktop_preferences.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "runtime/async/unawaited.h"
#include "support/app_process/stored_app_session.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/stack_phone/facade_phone.h"
#include "talvenet/grammar/grammar.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace halvestra;
using talvenet::testing::FacadePhone;

namespace {

QCoro::Task<void> placeCall(FacadePhone &phone, QString number)
{
    co_await phone.helper->call(number.toStdString(), true);
}

} // namespace

DemoPbx::DemoPbx()
{
    // The stack's diagnostic lines would bury the demo's own in the terminal.
    talvenet::Grammar::setOutputSink([](std::string_view) {});
    // A colleague's phone keeps what it hears; nobody listens to it here.
    m_trim.setInterval(std::chrono::seconds(10));
    connect(&m_trim, &QTimer::timeout, this, [this] {
        for (const auto &phone : m_phones)
            phone->received.clear();
    });
    connect(&m_app, &QProcess::finished, this, &DemoPbx::finished);
}

DemoPbx::~DemoPbx()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        if (!m_app.waitForFinished(5000)) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }
    // The colleagues leave before the proxy they are registered at.
    m_phones.clear();
    m_network.reset();
    m_company.reset();
    m_pbx.reset();
    talvenet::Grammar::setOutputSink(nullptr);
}

QStringList DemoPbx::missingPrograms()
{
    QStringList missing;
    if (!PhoneNetwork::available())
        missing << QStringLiteral("kamailio") << QStringLiteral("openssl");
    for (const char *program : {"dbus-daemon", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            missing << QString::fromLatin1(program);
    }
    return missing;
}

bool DemoPbx::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool DemoPbx::start()
{
    if (const QStringList missing = missingPrograms(); !missing.isEmpty())
        return fail(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", ")));
    if (QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected())
        return fail(QStringLiteral("the session bus was used before the demo's own started"));
    if (!m_folders.isValid())
        return fail(QStringLiteral("no temporary folder for the app"));
    if (!m_session.start(true))
        return fail(m_session.error());
    m_session.exportToProcess();

    m_pbx = std::make_unique<FakePbx>();
    m_company = std::make_unique<DemoCompany>(*m_pbx, QDateTime::currentDateTimeUtc());
    m_network = std::make_unique<PhoneNetwork>();
    if (!m_network->start())
        return fail(QStringLiteral("Kamailio did not start:\n") +
                    QString::fromLocal8Bit(m_network->kamailio().log()));
    m_pbx->webRtcUrl = m_network->url();
    m_network->provision(m_company->phone, m_pbx->subscriber.id);
    if (!registerColleagues())
        return false;
    m_trim.start();
    return storeSignIn();
}

bool DemoPbx::registerColleagues()
{
    for (const LiveColleague &colleague : m_colleagues) {
        m_phones.push_back(m_network->peer(colleague.number.toStdString(), colleague.toneHz));
        // Their calls carry their names, as a desk phone of the company's would.
        m_phones.back()->settings.displayName = colleague.name.toStdString();
        if (!m_network->registered(*m_phones.back()))
            return fail(colleague.name + QStringLiteral(" could not register at Kamailio:\n") +
                        QString::fromLocal8Bit(m_network->kamailio().log()));
    }
    return true;
}

bool DemoPbx::storeSignIn()
{
    try {
        storeAppSession(*m_pbx);
        // Closing the window ends the app, and with it the demo: its session has no tray to bring a
        // hidden window back from.
        DesktopPreferences preferences;
        preferences.keepInBackground = false;
        PlatformSecureKeyValueStorage storage;
        runSync(storage.write(QString::fromLatin1(desktopPreferencesKey),
                              QString::fromUtf8(preferences.toJson().toJson())));
    } catch (const std::exception &e) {
        return fail(QStringLiteral("the demo's keyring refused the session: ") +
                    QString::fromUtf8(e.what()));
    }
    return true;
}

QProcessEnvironment DemoPbx::appEnvironment() const
{
    QProcessEnvironment env = m_session.environment();
    const QString userRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Folders of its own: a runtime folder makes it an instance of its own beside an app the
    // user may be running, and its data and settings stay apart from a real account's.
    for (const char *name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                             "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = m_folders.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    // The user's sound server and Wayland display live in the runtime folder the app no longer
    // sees: they are named by their full paths.
    const QString pulse = userRuntime + QStringLiteral("/pulse/native");
    if (!env.contains(QStringLiteral("PULSE_SERVER")) && QFile::exists(pulse))
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + pulse);
    const QString wayland = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (!wayland.isEmpty() && !wayland.startsWith(u'/'))
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), userRuntime + u'/' + wayland);
    return env;
}

bool DemoPbx::startApp(const QString &executable)
{
    m_app.setProcessEnvironment(appEnvironment());
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(executable, {});
    return m_app.waitForStarted(10000) ||
           fail(QStringLiteral("the app did not start: ") + m_app.errorString());
}

bool DemoPbx::callUser(qsizetype colleague)
{
    FacadePhone &phone = phoneOf(colleague);
    if (!phone.helper->calls().empty())
        return false;
    // False only while the phone has no connection; Kamailio is right beside it.
    unawaited(placeCall(phone, m_pbx->subscriber.id), ignoreTaskError);
    return true;
}
