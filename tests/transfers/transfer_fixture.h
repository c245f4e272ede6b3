#pragma once

#include "features/chat/sync/chat_backoff.h"
#include "features/files/file_records.h"
#include "features/files/io_file_gateway.h"
#include "features/files/transfer_controller.h"
#include "platform/network/network_watch.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/account_fixture/usable_chat.h"
#include "support/fake_pbx/fake_pbx_files.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

// The disk's gateway, with the system's opener replaced by a record of what was opened.
class OpenRecordingGateway final : public halvestra::IoFileGateway
{
public:
    OpenRecordingGateway()
        : IoFileGateway(true)
    {}
    QCoro::Task<bool> open(QString path, QString mime) override;

    QStringList opened;
    bool opens = true;
};

// The transfer engine of a signed-in app with files on, against the fake PBX over pinned
// loopback TLS, its cache a real SQLite file and its copies real files, on the manual clock.
// The PBX cuts uploads into 10-byte chunks; the status allows files up to 1,000 bytes.
class TransferTest : public ::testing::Test
{
protected:
    TransferTest();
    ~TransferTest() override;

    // Signs in and waits until the engine has read the stored uploads.
    void start();
    halvestra::ProviderContainer &c() { return *app.container; }
    halvestra::TransferController *queue();
    halvestra::TransferList list() { return queue()->state(); }
    std::optional<halvestra::Transfer> byId(const QString &id) { return queue()->byId(id); }
    // Waits until the transfer has that status; false on time-out.
    bool reaches(const QString &id, halvestra::FileTransferStatus status);
    bool gone(const QString &id);

    // A file of that size in the test's folder, its bytes a repeating pattern.
    halvestra::PickedFile picked(const QString &name, qint64 size);
    halvestra::FileSpace space() const;
    halvestra::Transfer upload(const halvestra::PickedFile &file, bool attachment = false);
    // The stored upload rows by id.
    QStringList storedIds();
    QStringList uploadCopies();
    QStringList requests(const QString &method, const QString &pathPart);
    // The uploads asked for.
    int creates();
    // A connection return the engine hears as a network pulse.
    void pulse();
    void setCallScreen(bool shows);
    void setForeground(bool front);

    std::shared_ptr<OpenRecordingGateway> gateway = std::make_shared<OpenRecordingGateway>();
    std::shared_ptr<halvestra::ConnectivityNetworkWatch> network =
        std::make_shared<halvestra::ConnectivityNetworkWatch>();
    // The back-off's random part: its lowest value, or its highest when set.
    std::shared_ptr<bool> randomHighest = std::make_shared<bool>(false);
    SignedInApp app;
    UsableChat chat{app};
    FakePbxFiles files{app.pbx};
    QTemporaryDir folder;
    bool connectedTo = false;
};
