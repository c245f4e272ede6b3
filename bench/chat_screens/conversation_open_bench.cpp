// How long a conversation takes to open: from the page being made (as a route change makes it)
// to the first painted frame of its rows, over a cache of 50 messages (mentions, reactions, a
// voice note) with the PBX on loopback, once in a container of its own (the conversation never
// opened before) and then warm (opened again in the same container). Aim: under 100 ms warm.
//   conversation_open_bench [runs]   prints the median and the worst of both

#include "chat/chat_test_app.h"

#include "app/screens/chat/conversation_screen.h"
#include "app/screens/chat/message_row.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/message.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/run_sync.h"
#include "support/transfers/scripted_transfers.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPaintEvent>

#include <algorithm>
#include <cstdio>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Seeds one fake PBX with a conversation, then times widget pages opened over it inside a single
// window that stays shown. main() builds the message list once; each run passes it to signedIn(),
// which signs in a new ChatTestApp and saves the list to its store. open() then creates a page in
// that app, waits until FirstPaint has seen a row paint, and deletes the page again. The first
// opening in an app counts as fresh and the next three as warm, so the order of the calls decides
// which list a figure belongs to.
constexpr int messageCount = 50;

// Hears the first paint of a message row inside the page.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *page)
        : m_page(page)
    {
        // A filter on the application sees the events of every widget, so rows that the page
        // creates later are caught without being registered one by one.
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast picks out message rows and the ancestor test limits them to this page. The
        // filter runs before the row handles its paint event, so the flag marks the start of that
        // paint.
        if (event->type() == QEvent::Paint && qobject_cast<MessageRow *>(watched) &&
            m_page->isAncestorOf(static_cast<QWidget *>(watched)))
            seen = true;
        // Returning false passes the event on, so rows still paint normally.
        return false;
    }

private:
    // Not owned: open() creates and deletes the page.
    QWidget *m_page;
};

// The conversation's messages as the cache holds them.
QList<Message> cachedMessages(FakePbxChat &chat, const QString &id, const QString &anna)
{
    const QString me = chat.me.value(QStringLiteral("id")).toString();
    QList<Message> messages;
    for (int i = 0; i < messageCount; ++i) {
        const bool mine = i % 3 == 0;
        QString text = QStringLiteral("Message %1 about the quarterly numbers").arg(i);
        // The text carries only the person's id; the matching entry in "mentions" below supplies
        // the person.
        if (i % 5 == 0)
            text += QStringLiteral(", <@%1> please look").arg(anna);
        // The fields added below go into this local object, which is what becomes the cached
        // Message.
        QJsonObject json = chat.addMessage(id, mine ? me : anna, text);
        if (i % 5 == 0)
            json.insert(QStringLiteral("mentions"), QJsonArray{chat.personById(anna)});
        if (i % 4 == 0)
            json.insert(QStringLiteral("reactions"),
                        QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("agree")},
                                               {QStringLiteral("count"), 2},
                                               {QStringLiteral("mine"), mine}}});
        // With 50 messages this is index 47, which is divisible by none of 3, 4 and 5: the voice
        // note comes from anna and has neither mention nor reactions.
        if (i == messageCount - 3) {
            json.remove(QStringLiteral("text"));
            json.insert(QStringLiteral("voice"),
                        QJsonObject{{QStringLiteral("durationMs"), 8000},
                                    {QStringLiteral("waveform"), QJsonArray{3, 9, 14, 7, 2}}});
            json.insert(
                QStringLiteral("attachments"),
                QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("voice-1")},
                                       {QStringLiteral("name"), QStringLiteral("v.m4a")},
                                       {QStringLiteral("sizeBytes"), 12000},
                                       {QStringLiteral("mime"), QStringLiteral("audio/mp4")}}});
        }
        messages.append(Message::fromJson(json));
    }
    return messages;
}

// A signed-in chat over its own cache file holding the messages.
std::unique_ptr<ChatTestApp> signedIn(FakePbx &pbx, const QList<Message> &messages)
{
    auto app = std::make_unique<ChatTestApp>(
        pbx, std::vector<ProviderOverride>{transferControllerProvider.overrideWith(
                 [](Ref &) -> std::unique_ptr<TransferController> {
                     return std::make_unique<ScriptedTransfers>();
                 })});
    app->container().read(collaborationProvider);
    app->signIn(pbx.apiUrl(), QStringLiteral("bench-token"));
    // The store is filled only after the client, the status and the loaded chat are there, or
    // after 30 s at the latest.
    waitUntil(
        [&] {
            return app->container().read(collaborationClientProvider) != nullptr &&
                   app->container().read(collaborationProvider)->state().status &&
                   app->container().read(chatControllerProvider)->state().loaded;
        },
        30s);
    // Blocks until the save has finished, so the first opening already finds the rows in the
    // cache.
    runSync(app->container().read(collabStoreProvider)->saveMessages(messages));
    return app;
}

// Milliseconds from making the page to its first painted row.
double open(ChatTestApp &app, const QString &id, QWidget &window)
{
    QElapsedTimer elapsed;
    // Started before the constructor, so building the page is part of the figure.
    elapsed.start();
    auto *page = new ConversationScreen(app.container(), id, &window);
    // Installed before show(), so the first row paint cannot slip past.
    FirstPaint paint(page);
    page->setGeometry(window.rect());
    page->show();
    // If no row paints, the wait ends after 10 s and the figure is about 10,000 ms.
    waitUntil([&] { return paint.seen; }, 10s);
    const double ms = double(elapsed.nsecsElapsed()) / 1e6;
    delete page;
    // Handles events left over from the teardown here, outside the timed span, rather than during
    // the next opening.
    QCoreApplication::processEvents();
    return ms;
}

// Sorts its own copy. An even count gives the upper of the two middle values: of 6, the fourth.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin when QApplication is constructed, so this must come first. A
    // value already set is kept, which allows a run on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    loadPbxFonts();
    // Text that is not a number converts to 0 and is raised to 1, so both result lists always hold
    // a value for max_element below.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    FakePbx pbx;
    FakePbxChat chat(pbx);
    chat.status = chat.chatOnStatus();
    const QString anna = chat.addPerson(QStringLiteral("Anna Nowak"), QStringLiteral("102"));
    const QString id = chat.addConversation(QStringLiteral("direct"), {anna});
    const QList<Message> messages = cachedMessages(chat, id, anna);
    // The same token that signedIn() presents; it has to be registered before the first sign-in.
    pbx.sessions.insert(QStringLiteral("bench-token"), QStringLiteral("dev-1"));

    QWidget window;
    setPbxTheme(&window, PbxTheme::light());
    setLocalizationScope(&window, lookupAppLocalizations(u"en"));
    window.resize(1280, 800);
    // Shown before any timing, so the window's own first showing is not counted.
    window.show();

    QList<double> fresh;
    QList<double> warm;
    for (int run = 0; run < runs; ++run) {
        // Scoped to the loop body, so each run ends by destroying its app. The default 5 runs give
        // 5 fresh and 15 warm figures.
        std::unique_ptr<ChatTestApp> app = signedIn(pbx, messages);
        fresh.append(open(*app, id, window));
        for (int again = 0; again < 3; ++again)
            warm.append(open(*app, id, window));
    }
    std::printf("conversation of %d cached messages, route to first painted frame\n", messageCount);
    std::printf("  new container: median %.1f ms, worst %.1f ms (%lld runs)\n", median(fresh),
                *std::max_element(fresh.begin(), fresh.end()), qint64(fresh.size()));
    std::printf("  warm:          median %.1f ms, worst %.1f ms (%lld runs)\n", median(warm),
                *std::max_element(warm.begin(), warm.end()), qint64(warm.size()));
    return 0;
}
