#pragma once

#include "demo/demo_company.h"

#include "support/desktop_session/desktop_test_session.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

class FakePbx;
class PhoneNetwork;

namespace talvenet::testing {
struct FacadePhone;
}

// A phone system on this computer to try the app with: the fake PBX's REST API with a small
// company's data, Kamailio on loopback serving a certificate of the PBX's CA and checking the
// account the PBX hands out, colleagues of our own SIP stack who answer with a tone and call the
// user on request, and a desktop session of its own (a private D-Bus session with its own
// keyring) holding what an earlier sign-in leaves there. The app runs against it with folders of
// its own, so nothing of a real account is read or changed. Everything ends with this object.
class DemoPbx : public QObject
{
    Q_OBJECT

public:
    DemoPbx();
    ~DemoPbx() override;
    DemoPbx(const DemoPbx &) = delete;
    DemoPbx &operator=(const DemoPbx &) = delete;

    // The programs the demo runs that are not there, or empty.
    static QStringList missingPrograms();

    // Starts everything and signs the app in. The keychain written is the one on the demo's own
    // bus, so nothing in this process may have used the session bus before. False (see error())
    // when something did not come up.
    bool start();
    const QString &error() const { return m_error; }

    // Starts the app, signed in; finished() when it ends.
    bool startApp(const QString &executable);
    QProcess &app() { return m_app; }
    // The app's environment: the demo's bus, folders of its own, the user's display and sound.
    QProcessEnvironment appEnvironment() const;

    FakePbx &pbx() { return *m_pbx; }
    const QList<LiveColleague> &colleagues() const { return m_colleagues; }
    talvenet::testing::FacadePhone &phoneOf(qsizetype colleague) { return *m_phones.at(colleague); }
    // The colleague calls the user; false while a call of theirs goes on.
    bool callUser(qsizetype colleague);

Q_SIGNALS:
    void finished();

private:
    bool fail(const QString &error);
    bool storeSignIn();
    bool registerColleagues();

    DesktopTestSession m_session;
    QTemporaryDir m_folders;
    QList<LiveColleague> m_colleagues = DemoCompany::liveColleagues();
    std::unique_ptr<FakePbx> m_pbx;
    std::unique_ptr<DemoCompany> m_company;
    std::unique_ptr<PhoneNetwork> m_network;
    std::vector<std::unique_ptr<talvenet::testing::FacadePhone>> m_phones;
    QTimer m_trim;
    QProcess m_app;
    QString m_error;
};
