// A message's files in its bubble: each is the file card, which downloads and opens the file on
// a press, and an image's picture arriving after the bubble was laid out makes the row taller.
#include "app/screens/chat/message_bubble.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/files/message_attachment.h"
#include "design/pbx_theme.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include "support/local_zone.h"
#include "support/transfers/scripted_transfers.h"
#include "support/transfers/thumbnail_gate.h"

#include <QAccessible>
#include <QTest>
#include <QTimeZone>

#include "chat_actors.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Differs from the author id used below, so the rows show somebody else's message.
const QString me = QStringLiteral("actor-me");

// Passes one message and an empty outbox through timelineBubbles, so the row gets a bubble made by
// the timeline code and first() has something to return. Without text the field stays unset, which
// makes the files the bubble's only content.
BubbleRow fileRow(QList<NodeRef> attachments, const QString &text = {})
{
    Message m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.seq = 3;
    m.author = person(QStringLiteral("anna"), QStringLiteral("Anna Nowak"));
    if (!text.isEmpty())
        m.text = text;
    m.attachments = std::move(attachments);
    m.createdAt = ChatTime::fromDateTime(
        QDateTime(QDate(2026, 3, 5), QTime(14, 5), QTimeZone(QByteArrayLiteral("Europe/Warsaw"))));
    return BubbleRow{.bubble = timelineBubbles({m}, {}, me).first(), .startsRun = true};
}

// The parameter chooses the form: true for desktop, false for phone. The rows are children of the
// window, which is destroyed before the container and the gate because it is declared after them.
class MessageFilesTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        window.resize(1280, 800);
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        setting.container = &container;
        setting.desktop = GetParam();
        setting.myActorId = me;
    }
    // SetUp must have filled the setting first, as the row is built from it. The window owns the
    // row, and the height is worked out for the width it is about to get.
    MessageRow *show(const BubbleRow &row)
    {
        auto *widget = new MessageRow(row, setting, false, &window);
        widget->setGeometry(0, 0, 1280, widget->heightForWidth(1280));
        window.show();
        widget->show();
        return widget;
    }
    ScriptedTransfers *queue()
    {
        // Valid only because the container overrides this provider with a ScriptedTransfers.
        return static_cast<ScriptedTransfers *>(container.read(transferControllerProvider));
    }

    LocalZone zone{"Europe/Warsaw"};
    // Stands before the container, whose initializer already calls gate.provider().
    ThumbnailGate gate;
    ProviderContainer container{
        {transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
             return std::make_unique<ScriptedTransfers>();
         }),
         gate.provider()}};
    QWidget window;
    MessageRowSetting setting;
};

} // namespace

TEST_P(MessageFilesTest, EachFileIsACardThatOpensIt)
{
    const NodeRef plan{.id = QStringLiteral("n1"),
                       .name = QStringLiteral("plan.pdf"),
                       .sizeBytes = 2048,
                       .mime = QStringLiteral("application/pdf")};
    // Given no size or type, so a card must also work from a name alone.
    const NodeRef notes{.id = QStringLiteral("n2"), .name = QStringLiteral("notes.txt")};
    MessageRow *row = show(fileRow({plan, notes}, QStringLiteral("Both files")));
    const QList<MessageAttachment *> cards = row->findChildren<MessageAttachment *>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->subLabel(), QStringLiteral("PDF, 2 KB"));
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(cards[1]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Open file: notes.txt"));
    // Pressing the second of two cards shows that a card downloads its own file: only n2 may
    // appear in the queue.
    QTest::mouseClick(cards[1], Qt::LeftButton, {}, cards[1]->rect().center());
    EXPECT_EQ(queue()->downloaded, QStringList{QStringLiteral("n2")});

    // Alone in its bubble on a phone, the card takes the bubble's width.
    MessageRow *lone = show(fileRow({plan}));
    auto *card = lone->findChild<MessageAttachment *>();
    ASSERT_NE(card, nullptr);
    if (!GetParam()) {
        // The 24 pixels are the bubble's padding, left and right together.
        EXPECT_EQ(card->width(), lone->bubble()->width() - 24);
    }
}

TEST_P(MessageFilesTest, AnArrivingPictureMakesTheRowTaller)
{
    NodeRef photo{.id = QStringLiteral("p1"),
                  .name = QStringLiteral("office.png"),
                  .sizeBytes = 4096,
                  .mime = QStringLiteral("image/png"),
                  .hasThumbnail = true};
    // The picture has to be stored before the gate opens, since that is when it is handed out.
    gate.bytes.insert(photo.id, ThumbnailGate::picture(400, 300));
    MessageRow *row = show(fileRow({photo}, QStringLiteral("The office")));
    auto *card = row->findChild<MessageAttachment *>();
    ASSERT_NE(card, nullptr);
    // Both heights are taken while the gate is still closed, to compare with after the picture
    // arrives.
    const int before = row->heightForWidth(1280);
    const int bubbleBefore = row->bubble()->height();
    EXPECT_FALSE(card->showsPicture());
    gate.open();
    // The picture arrives through the event loop, so these checks keep retrying instead of looking
    // once.
    QTRY_VERIFY(card->showsPicture());
    // The 400 by 300 picture is scaled to a width of 220 with its proportions kept: 300 * 220 /
    // 400 = 165.
    QTRY_COMPARE(card->size(), QSize(220, 165));
    QTRY_VERIFY(row->bubble()->height() > bubbleBefore);
    // The height the row asks for must grow too, not just the bubble's present size, or a list
    // laying rows out by it would leave too little room.
    EXPECT_GT(row->heightForWidth(1280), before);
}

INSTANTIATE_TEST_SUITE_P(Forms, MessageFilesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // Names the runs by form, so a failure reads Desktop or Phone instead
                             // of an index.
                             return info.param ? "Desktop" : "Phone";
                         });
