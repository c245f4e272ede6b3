#include "app/app_host.h"
#include "app/desktop/desktop_window.h"
#include "app/halvestra_app.h"
#include "channels/host_interface.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_style.h"
#include "design/pbx_text_style.h"
#include "features/chat/chat_session_hooks.h"
#include "features/chat/native_chat_message_listener.h"
#include "features/chat/voice/voice_gateway.h"
#include "features/desktop/desktop_chat_push_gateway.h"
#include "features/desktop/desktop_file_gateway.h"
#include "features/desktop/quiet_hours_decline.h"
#include "features/file_spaces/file_spaces_controller.h"
#include "features/file_spaces/transfer_engine.h"
#include "features/host_channels/host_messenger.h"
#include "platform/webrtc/native_voice_recorder.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace halvestra {

namespace {

void mountRoot(QWidget *window, QWidget *root)
{
    auto *layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(root);
}

// The library's start-up: the window is sized, titled and shown (or kept hidden) before the
// first page is built; then the one provider container and the root view.
QCoro::Task<void> runApp()
{
    QWidget *window = AppHost::mainWindow();
    co_await prepareDesktopWindow(window, startedInBackground(AppHost::arguments()));

    // The native channels are reached through the host's messenger of this run; live messages of
    // others become chat notices, shown as this system shows them; sign-in forgets and wipes
    // what chat keeps for a session; quiet hours decline arriving calls; files are kept and
    // opened as this system does, attachments go to a space of the file spaces, the transfers
    // run on the file spaces' engine, and voice notes are recorded by the media engine.
    AppHost::adoptContainer(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        hostMessengerProvider.overrideWithValue(AppHost::messenger()),
        chatPushGatewayOfThisSystem(), chatSessionHooks(), quietHoursDecline(),
        fileGatewayOfThisSystem(), attachmentSpaceFromFileSpaces(), transfersOfFileSpaces(),
        chatMessageListenerProvider.overrideWith(
            [](Ref &ref) -> std::shared_ptr<ChatMessageListener> {
                return std::make_shared<NativeChatMessageListener>(ref.container());
            }),
        voiceRecorderProvider.overrideWith([](Ref &) -> std::shared_ptr<VoiceRecorder> {
            return std::make_shared<NativeVoiceRecorder>();
        })}));
    ProviderContainer &container = *AppHost::container();

    // The embedded faces must be known before the first page measures any text.
    if (!loadPbxFonts())
        qWarning("Halvestra: some embedded fonts could not be loaded");
    installPbxStyle();
    mountRoot(window, new HalvestraApp(container));
    // Menus, dialogs, sheets and the snack live in one layer above the pages.
    PbxOverlayLayer::of(window);
}

} // namespace

} // namespace halvestra

// The library's one C entry point, called by the native host once Qt runs. It returns when the
// start-up has begun; the host then runs the event loop.
extern "C" Q_DECL_EXPORT int halvestra_app_main(const HvHost *host)
{
    using namespace halvestra;
    if (!host || host->abiVersion != hostAbiVersion || !host->mainWindow)
        return 2;
    QStringList arguments;
    for (int i = 0; i < host->argc; ++i)
        arguments << QString::fromLocal8Bit(host->argv[i]);
    AppHost::install(std::make_unique<HostMessengerClient>(host->messenger), host->mainWindow,
                     arguments);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { AppHost::shutdown(); });
    unawaited(runApp(), [](std::exception_ptr error) {
        qCritical("Halvestra could not start: %s", qPrintable(describeError(error)));
        QCoreApplication::exit(1);
    });
    return 0;
}
