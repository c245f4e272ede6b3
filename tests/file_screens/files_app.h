#pragma once

#include "app/files/native_file_pickers.h"
#include "channels/method_channel.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_snack.h"
#include "design/pbx_theme.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/file_spaces/file_spaces_controller.h"
#include "features/file_spaces/folder_controller.h"
#include "features/files/file_pickers.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/account_fixture/usable_chat.h"
#include "support/fake_pbx/fake_pbx_files.h"
#include "support/run_sync.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QPainter>
#include <QSignalSpy>
#include <QWidget>

#include <any>
#include <stdexcept>

// A chooser the test scripts: the files it gives, or a failure of the system.
class ScriptedPickers final : public halvestra::FilePickers
{
public:
    QList<halvestra::PickedFile> next;
    bool fails = false;
    QCoro::Task<QList<halvestra::PickedFile>> files() override { return give(); }
    QCoro::Task<QList<halvestra::PickedFile>> photos(bool) override { return give(); }

private:
    QCoro::Task<QList<halvestra::PickedFile>> give()
    {
        if (fails)
            throw halvestra::PlatformException(QStringLiteral("PICKER_FAILED"),
                                               QStringLiteral("no chooser"));
        co_return next;
    }
};

// A page in the theme's background colour, so photographs show what the user sees.
class FilesPage : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), halvestra::pbxColorsOf(this).background);
    }
};

// The app signed in to the fake PBX over pinned loopback TLS with chat and files on, the
// transfer queue and the chooser scripted, and a window below an English localisation scope.
class FilesApp
{
public:
    FilesApp()
        : app({halvestra::attachmentSpaceFromFileSpaces(),
               halvestra::transferControllerProvider.overrideWith(
                   [](halvestra::Ref &) -> std::unique_ptr<halvestra::TransferController> {
                       return std::make_unique<ScriptedTransfers>();
                   }),
               halvestra::filePickersProvider.overrideWithValue(
                   std::shared_ptr<halvestra::FilePickers>(pickers))})
    {
        // The cache lives at its usual place for the whole test program: every test starts
        // without an accepted notice.
        runSync(halvestra::SqliteCollabStore().wipe());
        chat.chat.status->insert("filesEnabled", true);
        window.resize(700, 800);
        halvestra::setPbxTheme(&window, halvestra::PbxTheme::light());
        use(u"en");
    }
    bool start()
    {
        app.signIn();
        return chat.ready();
    }
    void use(QStringView language)
    {
        halvestra::setLocalizationScope(&window, halvestra::lookupAppLocalizations(language));
    }
    halvestra::ProviderContainer &c() { return *app.container; }
    ScriptedTransfers *queue()
    {
        return static_cast<ScriptedTransfers *>(c().read(halvestra::transferControllerProvider));
    }
    // Loads the spaces again and waits until the list has `count` of them.
    bool spacesLoaded(qsizetype count)
    {
        runSync(c().read(halvestra::fileSpacesProvider)->load());
        return waitUntil([&] {
            const auto spaces = c().read(halvestra::fileSpacesProvider)->state().spaces;
            return spaces && spaces->size() == count;
        });
    }
    QString snack()
    {
        halvestra::PbxSnack *shown = halvestra::PbxOverlayLayer::of(&window)->snack();
        return shown && shown->isVisible() ? shown->text() : QString();
    }
    // Marks a node as moved to the trash on the PBX.
    void trashed(const QString &id)
    {
        for (QJsonObject &node : files.nodes) {
            if (node.value("id").toString() == id)
                node.insert("trashedAt", "2026-03-05T10:00:00.000Z");
        }
    }

    std::shared_ptr<ScriptedPickers> pickers = std::make_shared<ScriptedPickers>();
    SignedInApp app;
    UsableChat chat{app};
    FakePbxFiles files{app.pbx};
    FilesPage window;
};
