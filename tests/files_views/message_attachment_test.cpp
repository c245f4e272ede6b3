// The file card of a chat message: its line under the name while the file downloads and
// otherwise, the picture of an image taking the row's place once it has arrived, the tile's
// colours in another person's and the user's own bubble, and a press downloading and opening.
#include "app/screens/files/message_attachment.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include "support/transfers/scripted_transfers.h"
#include "support/transfers/thumbnail_gate.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The size of 2048 bytes is where "2 KB" in the expected lines comes from. The thumbnail flag
// stays at its default, and tests that want a picture set it themselves.
NodeRef file(const QString &id, const QString &name, const QString &mime = "application/pdf")
{
    return NodeRef{.id = id, .name = name, .sizeBytes = 2048, .mime = mime};
}

// The size matches file(), so done bytes turn into round shares: 512 of 2048 is 25% and 1024 is
// 50%.
Transfer downloadOf(const QString &nodeId, FileTransferStatus status, qint64 done = 0)
{
    Transfer t = transfer("d-" + nodeId, status, std::nullopt, nodeId);
    t.kind = TransferKind::download;
    t.sizeBytes = 2048;
    t.doneBytes = done;
    return t;
}

class MessageAttachmentTest : public ::testing::Test
{
protected:
    MessageAttachmentTest()
    {
        // Theme and language are set on the window, and the cards get them by being its children.
        // They must be in place before a card is made.
        setPbxTheme(&window, PbxTheme::light());
        use(u"en");
        window.resize(400, 400);
    }
    void use(QStringView language)
    {
        setLocalizationScope(&window, lookupAppLocalizations(language));
    }
    ScriptedTransfers *queue()
    {
        // The cast holds because the container below overrides the provider with a
        // ScriptedTransfers.
        return static_cast<ScriptedTransfers *>(container.read(transferControllerProvider));
    }
    // The window owns the card, so a test may delete it early or leave it. A card that stands
    // alone gets the full width of 260, another one the width it asks for.
    MessageAttachment *card(const NodeRef &node, bool alone = true,
                            QColor content = PbxTheme::light().colors.text)
    {
        // The colour is captured by value because the card keeps the callback after this function
        // has returned.
        auto *made = new MessageAttachment(
            container, node, [content] { return content; }, alone, &window);
        made->resize(alone ? 260 : made->sizeHint().width(), made->heightForWidth(260));
        window.show();
        // A child added to a window that is already visible stays hidden until it is shown itself,
        // which is the case from the second card on.
        made->show();
        return made;
    }

    // The order of the members matters. The container takes its override from the gate, so the
    // gate comes first. The window comes last and is destroyed first, taking the cards with it
    // while the container they use still exists.
    ThumbnailGate gate;
    ProviderContainer container{
        {transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
             return std::make_unique<ScriptedTransfers>();
         }),
         gate.provider()}};
    QWidget window;
};

} // namespace

TEST_F(MessageAttachmentTest, TheLineUnderTheNameFollowsTheNodesDownload)
{
    // Same node, running and half done: only the kind tells it from a download, so the card has to
    // look at the kind as well as the node id.
    Transfer upload = downloadOf("n1", FileTransferStatus::running, 1024);
    upload.kind = TransferKind::upload;
    struct Case
    {
        const char16_t *language;
        QString name;
        TransferList transfers;
        QString line;
    };
    // A queued download shows 0%, a running one its share, and a waiting one a word in place of
    // the number, 512 bytes done or not.
    const QList<Case> cases{
        {u"en", "plan.pdf", {}, "PDF, 2 KB"},
        {u"en", "README", {}, "2 KB"},
        {u"en", "plan.pdf", {downloadOf("n1", FileTransferStatus::queued)}, "0%"},
        {u"en", "plan.pdf", {downloadOf("n1", FileTransferStatus::running, 512)}, "25%"},
        {u"en", "plan.pdf", {downloadOf("n1", FileTransferStatus::waiting, 512)}, "Waiting"},
        {u"pl", "plan.pdf", {downloadOf("n1", FileTransferStatus::waiting, 512)}, "Czeka"},
        // Finished or failed downloads, another node's and an upload leave the kind and size.
        {u"en", "plan.pdf", {downloadOf("n1", FileTransferStatus::done, 2048)}, "PDF, 2 KB"},
        {u"en", "plan.pdf", {downloadOf("n1", FileTransferStatus::failed)}, "PDF, 2 KB"},
        {u"en", "plan.pdf", {downloadOf("n2", FileTransferStatus::running, 1024)}, "PDF, 2 KB"},
        {u"en", "plan.pdf", {upload}, "PDF, 2 KB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        use(c.language);
        queue()->set(c.transfers);
        MessageAttachment *shown = card(file("n1", c.name));
        EXPECT_EQ(shown->subLabel(), c.line);
        // Removed at once so that cards of earlier rounds do not go on following the queue.
        delete shown;
    }
    // The line moves with the download while the card stays.
    use(u"en");
    MessageAttachment *shown = card(file("n1", "plan.pdf"));
    // No new card is made here, so the text can only change if the card listens to the queue.
    queue()->set({downloadOf("n1", FileTransferStatus::running, 1024)});
    EXPECT_EQ(shown->subLabel(), "50%");
    queue()->set({});
    EXPECT_EQ(shown->subLabel(), "PDF, 2 KB");
}

TEST_F(MessageAttachmentTest, APressDownloadsAndOpensTheFile)
{
    MessageAttachment *shown = card(file("n1", "plan.pdf"));
    // Assistive tools see the card as a button whose name says what a press does and to which
    // file.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), "Open file: plan.pdf");
    EXPECT_EQ(node->role(), QAccessible::Button);
    // The point lies inside the card, which is 260 wide. The scripted queue notes the node id it
    // was asked for instead of fetching anything.
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(queue()->downloaded, QStringList{"n1"});
}

TEST_F(MessageAttachmentTest, AnImagesPictureTakesTheRowsPlaceOnceItArrives)
{
    struct Case
    {
        QString id;
        QString mime;
        bool hasThumbnail;
        QByteArray bytes;
        QSize picture; // empty: the card stays a row
    };
    // Pictures are scaled to a width of 220. 400 by 200 becomes 220 by 110. 100 by 400 would
    // become 880 high and is held at 280. Bytes that do not decode, a type that is not an image
    // and a missing thumbnail flag each leave the row.
    const QList<Case> cases{
        {"wide", "image/png", true, ThumbnailGate::picture(400, 200), QSize(220, 110)},
        {"tall", "image/jpeg", true, ThumbnailGate::picture(100, 400), QSize(220, 280)},
        {"broken", "image/png", true, "not a picture", {}},
        {"pdf", "application/pdf", true, ThumbnailGate::picture(400, 200), {}},
        {"bare", "image/png", false, ThumbnailGate::picture(400, 200), {}},
    };
    QList<MessageAttachment *> cards;
    for (const Case &c : cases) {
        NodeRef node = file(c.id, c.id + ".png", c.mime);
        node.hasThumbnail = c.hasThumbnail;
        // The bytes are put in before the card is made, and the gate holds them back until it is
        // opened, so the loading state can be checked.
        gate.bytes.insert(c.id, c.bytes);
        cards << card(node, false);
        // Still loading: the file row.
        EXPECT_FALSE(cards.last()->showsPicture());
    }
    // Only images that say they have a thumbnail ask for one.
    EXPECT_EQ(gate.started, 3);
    // The download starts while the file row still shows, so the picture has to take over a
    // transfer already under way.
    queue()->set({downloadOf("wide", FileTransferStatus::running, 1024)});
    gate.open();
    // The picture arrives through the event loop, so the check is repeated until it holds.
    QTRY_VERIFY(cards.first()->showsPicture());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].id.toStdString());
        EXPECT_EQ(cards[i]->showsPicture(), !cases[i].picture.isEmpty());
        if (cards[i]->showsPicture()) {
            EXPECT_EQ(cards[i]->sizeHint(), cases[i].picture);
        }
    }
    // The picture keeps following its download: its bar runs while one is under way.
    MessageAttachment *wide = cards.first();
    ASSERT_TRUE(wide->download());
    EXPECT_EQ(wide->download()->progress(), 0.5);
    // The card still has the size of its row. The pixels below are only right at the picture's own
    // 220 by 110.
    wide->resize(wide->sizeHint());
    // A focus mark could change the colours that are sampled.
    wide->clearFocus();
    const QImage drawn = wide->grab().toImage();
    // At half progress the bar is filled up to x = 110 of 220. So x = 30 shows the filled part and
    // x = 190 the rest, both at y = 108, just above the lower edge. The third point is in the
    // picture itself.
    EXPECT_EQ(drawn.pixelColor(30, 108), PbxTheme::light().colors.primary);
    EXPECT_EQ(drawn.pixelColor(190, 108), PbxTheme::light().colors.border);
    EXPECT_EQ(drawn.pixelColor(110, 50), QColor(30, 120, 200));
}

namespace {

// What a fill looks like over a background.
QColor over(const QColor &background, const QColor &fill)
{
    // Same image format as in tileOver, so that both sides of a comparison are blended and rounded
    // alike.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // The painter is a temporary and ends with this statement, before the pixel is read.
    QPainter(&image).fillRect(0, 0, 1, 1, fill);
    return image.pixelColor(0, 0);
}

// The colour at the left edge of the card's tile, drawn over a background.
QColor tileOver(QWidget *card, const QColor &background)
{
    QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        QPainter painter(&image);
        // Only DrawChildren is passed, without the flag for the window background, so the widget's
        // own background does not cover the fill and the tile blends with the colour given.
        card->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Half the height keeps the sample away from the corners, and x = 2 keeps it left of the
    // card's content.
    return image.pixelColor(2, card->height() / 2);
}

} // namespace

// In another person's bubble the tile takes the soft primary fill; in the user's own bubble a
// faint fill of the bubble's content colour.
TEST_F(MessageAttachmentTest, TheTileFollowsTheBubblesContentColour)
{
    const PbxColors &colors = PbxTheme::light().colors;
    MessageAttachment *theirs = card(file("n1", "plan.pdf"), true, colors.text);
    MessageAttachment *mine = card(file("n1", "plan.pdf"), true, colors.onOwnBubble);
    EXPECT_EQ(tileOver(theirs, colors.surface), over(colors.surface, colors.primarySoft));
    QColor faint = colors.onOwnBubble;
    // The factor scales the alpha the colour already has, so a content colour that is partly
    // transparent gets fainter still.
    faint.setAlphaF(faint.alphaF() * 0.16);
    EXPECT_EQ(tileOver(mine, colors.ownBubble), over(colors.ownBubble, faint));
}

TEST_F(MessageAttachmentTest, Photographs)
{
    // A plain widget would show the palette's background. This one paints the colour of the theme
    // set on it, so the dark images are dark behind the cards too.
    class Page : public QWidget
    {
    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter(this).fillRect(rect(), pbxColorsOf(this).background);
        }
    };
    // 400 by 260 scaled to a width of 220 gives a height of 143, the size waited for below.
    gate.bytes.insert("photo", ThumbnailGate::picture(400, 260));
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/files-transfers");
    // Saving an image does not create folders, so the path has to exist first.
    QDir().mkpath(dir);
    for (const char16_t *language : {u"en", u"pl"}) {
        for (const bool dark : {false, true}) {
            const PbxTheme &theme = dark ? PbxTheme::dark() : PbxTheme::light();
            // Lives for one round only. Its cards are its children and go with it before the next
            // language or theme.
            Page page;
            page.resize(700, 420);
            setPbxTheme(&page, theme);
            setLocalizationScope(&page, lookupAppLocalizations(language));
            auto *column = new QVBoxLayout(&page);
            const QColor text = theme.colors.text;
            const QColor own = theme.colors.onOwnBubble;
            column->addWidget(new MessageAttachment(
                container, file("a", "Quarterly report.pdf"), [text] { return text; }, true,
                &page));
            // The user's own card sits on the own bubble's fill.
            auto *bubble = new QWidget(&page);
            bubble->setAutoFillBackground(true);
            QPalette fill = bubble->palette();
            fill.setColor(QPalette::Window, theme.colors.ownBubble);
            // Setting the palette on the bubble alone is not enough: it is painted because the
            // background fill was switched on above.
            bubble->setPalette(fill);
            auto *inside = new QVBoxLayout(bubble);
            inside->setContentsMargins(12, 8, 12, 8);
            auto *ownCard = new MessageAttachment(
                container, file("b", "Minutes of the board meeting in March.docx"),
                [own] { return own; }, false, bubble);
            // Fixed to the size it asks for, so the layout does not stretch the card and the
            // bubble closes tightly around it.
            ownCard->setFixedSize(ownCard->sizeHint());
            inside->addWidget(ownCard);
            column->addWidget(bubble, 0, Qt::AlignLeft);
            NodeRef photo = file("photo", "Office.png", "image/png");
            photo.hasThumbnail = true;
            auto *picture = new MessageAttachment(
                container, photo, [text] { return text; }, false, &page);
            column->addWidget(picture, 0, Qt::AlignLeft);
            column->addStretch();
            // One card shows a share in its line, 700 of 2048 bytes, and the picture shows its bar
            // half full. The user's own card has no download and keeps its kind and size.
            queue()->set({downloadOf("a", FileTransferStatus::running, 700),
                          downloadOf("photo", FileTransferStatus::running, 1024)});
            page.show();
            gate.open();
            // Waits until the picture has arrived and the layout has given it its new size. An
            // image taken earlier would show the file row.
            QTRY_COMPARE(picture->size(), QSize(220, 143));
            // Showing a page can give focus to one of its cards, and the mark would end up in the
            // image.
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("%1/attachments-%2-%3.png")
                                     .arg(dir, QString::fromUtf16(language),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // Only the saving is checked. How the four images look is left to a person to judge.
            EXPECT_TRUE(page.grab().save(name));
        }
    }
}
