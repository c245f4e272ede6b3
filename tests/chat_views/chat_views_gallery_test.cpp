// One page holding every shared chat view, photographed in English and Polish, light and dark,
// under build/test-artifacts/chat-views/ for the eye.
#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/chat_header_title.h"
#include "app/screens/chat/edited_label.h"
#include "app/screens/chat/forwarded_header.h"
#include "app/screens/chat/reaction_chips.h"
#include "app/screens/chat/reaction_picker.h"
#include "app/screens/chat/thread_link.h"
#include "app/screens/chat/typing_line.h"
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/name_and_number.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "l10n/device_copy.h"
#include "l10n/list_times.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A surface the views stand on, in the theme's background.
class Page : public QWidget
{
protected:
    // The page draws its own ground because a bare QWidget subclass paints nothing here; the gaps
    // between the views then carry the same background that the test later blends the skeleton's
    // colour against.
    void paintEvent(QPaintEvent *) override
    {
        // The painter is a temporary, so painting ends with this statement.
        QPainter(this).fillRect(rect(), pbxColorsOf(this).background);
    }
};

// A bubble-coloured strip, so the marks can be seen in an own bubble's colour.
class OwnBubble : public QWidget
{
protected:
    // The strip's colour is looked up on each paint, so it follows the theme set on the page it
    // sits in.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the default pen the rounded rectangle would also get a thin black outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(pbxColorsOf(this).ownBubble);
        painter.drawRoundedRect(rect(), 14, 14);
    }
};

// Local time in a fixed year, so labels such as "yesterday" depend on the `now` chosen in the page
// and not on the day the test runs.
QDateTime local(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// The style is passed as a function of the theme instead of a finished style, so the same call
// serves the light page and the dark one.
PbxText *caption(const QString &text)
{
    return newPbxText(text, [](const PbxTheme &t) { return t.text.groupHeader(); });
}

// Only the display name is filled in; the other fields keep their defaults.
ActorRef named(const QString &name)
{
    ActorRef actor;
    actor.displayName = name;
    return actor;
}

// The theme and the localization scope must already be set on the page, since texts and some
// colours are read from it while the views are built. The views end up as children of the page and
// die with it.
void buildPage(QWidget *page)
{
    const AppLocalizations &l10n = AppLocalizations::of(page);
    const QDateTime now = local(3, 19, 10, 0);
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(24, 24, 24, 24);
    columns->setSpacing(32);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    left->setSpacing(12);
    right->setSpacing(12);
    // Both columns belong to the page's layout, so views made without a parent, such as the
    // captions, become children of the page when they are added.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    left->addWidget(caption(QStringLiteral("ActorAvatar")));
    auto *avatars = new QHBoxLayout;
    avatars->setSpacing(14);
    const QString names[] = {QStringLiteral("Anna Nowak"), QStringLiteral("Ben Ode"),
                             QStringLiteral("Cezary Lis"), QStringLiteral("Dora Kim"),
                             QStringLiteral("Ewa Maj"),    QStringLiteral("Filip Zych"),
                             QStringLiteral("Gosia Wrona")};
    // Paired with the names by index: Anna is available, Ben is ringing, and so on to Gosia, whose
    // presence is unknown. Both arrays must keep the same length.
    const TeamPresence presences[] = {TeamPresence::available,    TeamPresence::ringing,
                                      TeamPresence::busy,         TeamPresence::onBreak,
                                      TeamPresence::doNotDisturb, TeamPresence::unavailable,
                                      TeamPresence::unknown};
    // The bound is the length of both arrays; a new presence needs a new name and a higher bound.
    for (int i = 0; i < 7; ++i)
        avatars->addWidget(new ActorAvatar(names[i], presences[i], 40, false, page));
    // This one has no presence at all, which is a different input from the unknown presence just
    // before it.
    avatars->addWidget(new ActorAvatar(QStringLiteral("Team"), std::nullopt, 40, true, page));
    avatars->addStretch();
    left->addLayout(avatars);

    left->addWidget(caption(QStringLiteral("NameAndNumber, ChatHeaderTitle")));
    // The tags belong to the name itself, so the picture shows whether they come out as typed
    // characters or as bold text.
    left->addWidget(
        new NameAndNumber(QStringLiteral("<b>Anna</b> Nowak"), QStringLiteral("102"), {}, page));
    left->addWidget(
        new ChatHeaderTitle(newPbxText(QStringLiteral("Sales team"),
                                       [](const PbxTheme &t) { return t.text.titleMedium; }),
                            newPbxText(l10n.teamPeopleCount(5),
                                       [](const PbxTheme &t) {
                                           return t.text.bodySmall.withColor(t.colors.textMuted);
                                       }),
                            page));

    left->addWidget(caption(QStringLiteral("ReactionChips, ReactionPicker")));
    // The mix covers a reaction that is only the user's own (1, true), ones from others (3, false)
    // and a two-digit count that includes the user (12, true). The picker below gets the same list
    // through the message, so the two views can be compared.
    const QList<Reaction> reactions{{ReactionKind::agree, 1, true},
                                    {ReactionKind::done, 3, false},
                                    {ReactionKind::thanks, 12, true},
                                    {ReactionKind::seen, 2, false},
                                    {ReactionKind::question, 1, false}};
    left->addWidget(new ReactionChips(
        reactions, [](ReactionKind) {}, page));
    Message message;
    message.reactions = reactions;
    left->addWidget(new ReactionPicker(
        message, [](ReactionKind) {}, page));

    left->addWidget(caption(QStringLiteral("ThreadLink, TypingLine")));
    // The two links differ in count and in age: one reply from the day before `now`, then fourteen
    // with the last one three days back, so singular and plural and two kinds of time label are in
    // the picture.
    left->addWidget(new ThreadLink(
        {1, ChatTime::fromDateTime(local(3, 18, 16, 40))}, now, [] {}, page));
    left->addWidget(new ThreadLink(
        {14, ChatTime::fromDateTime(local(3, 16, 8, 5))}, now, [] {}, page));
    left->addWidget(new TypingLine(
        {named(QStringLiteral("Alpha Beta")), named(QStringLiteral("Delta Epsilon"))}, page));

    left->addWidget(caption(QStringLiteral("ForwardedHeader, EditedLabel")));
    // The sending time is used again for the forwarded header inside the bubble.
    const ForwardedFrom from{QStringLiteral("Anna Nowak"),
                             ChatTime::fromDateTime(local(3, 5, 9, 0))};
    // Sent on 5 March and edited on the 6th, so the explanation opened from the edited label has
    // two different dates to show. Both labels on the page are built from this message.
    message.createdAt = ChatTime::fromDateTime(local(3, 5, 9, 0));
    message.editedAt = ChatTime::fromDateTime(local(3, 6, 14, 5));
    auto *muted = new QHBoxLayout;
    // The stretch of 1 gives the header the spare width and leaves the label its own size at the
    // right edge.
    muted->addWidget(new ForwardedHeader(from, std::nullopt, page), 1);
    muted->addWidget(new EditedLabel(message, std::nullopt, page));
    left->addLayout(muted);
    auto *bubble = new OwnBubble;
    // OwnBubble has no constructor that takes a parent, so it is attached by hand, before its
    // children are made, which puts them inside the page's widget tree from the start.
    bubble->setParent(page);
    auto *inBubble = new QHBoxLayout(bubble);
    inBubble->setContentsMargins(12, 8, 12, 8);
    const QColor onBubble = pbxColorsOf(page).onOwnBubbleMuted;
    // An empty author name, to see how the sentence looks with nothing in that place.
    inBubble->addWidget(new ForwardedHeader({QString(), from.sentAt}, onBubble, bubble), 1);
    inBubble->addWidget(new EditedLabel(message, onBubble, bubble));
    left->addWidget(bubble);

    left->addWidget(caption(QStringLiteral("formatBytes, formatListTime, formatDayLabel")));
    // 1536 bytes is 1.5 times 1024, and 1048575 is one byte short of 1024 times 1024, where
    // rounding meets the next unit. The list time lies three days before `now` and the day label
    // fourteen.
    left->addWidget(newPbxText(QStringList{formatBytes(1536, l10n.localeName()),
                                           formatBytes(1048575, l10n.localeName()),
                                           formatListTime(l10n, local(3, 16, 12, 0), now),
                                           formatDayLabel(l10n, local(3, 5, 12, 0), now)}
                                   .join(QStringLiteral("  ·  ")),
                               [](const PbxTheme &t) { return t.text.bodyMedium; }));
    // The stretch takes up the height left over, so the views above are not pulled apart.
    left->addStretch();

    right->addWidget(caption(QStringLiteral("PbxInfoBanner (offline)")));
    right->addWidget(new PbxInfoBanner(l10n.chatOfflineBanner(), {}, lucide::wifiOff));
    right->addWidget(caption(QStringLiteral("EmptyStateView")));
    auto *empty =
        new EmptyStateView(lucide::lock, l10n.chatLinkUnavailableTitle(),
                           l10n.onDevice().collabLinkNoCertificate(), std::nullopt, 8, page);
    // Pinned, so the column neither stretches nor squeezes the view; the failure view further down
    // is pinned at 130 in the same way.
    empty->setFixedHeight(230);
    right->addWidget(empty);
    right->addWidget(caption(QStringLiteral("FailureView")));
    auto *failure = new FailureView(
        l10n.chatErrorNoConnection(), [] {}, page);
    failure->setFixedHeight(130);
    right->addWidget(failure);
    right->addWidget(caption(QStringLiteral("SkeletonRows")));
    auto *skeleton = new SkeletonRows(3, true, false, true, page);
    // The test finds the skeleton by this name and uses the result without a null check, so the
    // two strings must stay equal.
    skeleton->setObjectName(QStringLiteral("skeleton"));
    right->addWidget(skeleton);
    right->addStretch();
}

} // namespace

// Two languages times two themes give four pages, and each page leaves two pictures: the plain
// page and the one with the edit explanation open.
TEST(ChatViewsGallery, EveryViewInBothLanguagesAndThemes)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/chat-views");
    // Creates missing parent directories too and does no harm when the directory exists. A failure
    // here shows up later, when saving an image returns false.
    QDir().mkpath(dir);
    for (const char16_t *language : {u"en", u"pl"}) {
        for (const bool dark : {false, true}) {
            // A new page for each combination. Theme and language go on before buildPage, which
            // reads both.
            Page page;
            page.resize(1100, 960);
            setPbxTheme(&page, dark ? PbxTheme::dark() : PbxTheme::light());
            setLocalizationScope(&page, lookupAppLocalizations(language));
            buildPage(&page);
            page.show();
            // The skeleton has faded in once its avatar block shows the muted colour.
            auto *skeleton = page.findChild<SkeletonRows *>(QStringLiteral("skeleton"));
            // The expected colour is painted, not just compared: muted goes over background in a
            // one-pixel image, so a partly transparent muted colour is blended as it is on the
            // page.
            QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
            expected.fill(pbxColorsOf(&page).background);
            QPainter(&expected).fillRect(0, 0, 1, 1, pbxColorsOf(&page).muted);
            // The point (38, 70) in the skeleton's own coordinates falls inside the first avatar
            // block; mapTo turns it into page coordinates, wherever the layout has put the
            // skeleton.
            const QPoint avatarCentre = skeleton->mapTo(&page, QPoint(16 + 22, 36 + 34));
            // Each try grabs the page anew, so the picture below is taken only after the fade has
            // reached its final colour.
            ASSERT_TRUE(waitUntil(
                [&] { return page.grab().toImage().pixel(avatarCentre) == expected.pixel(0, 0); }));
            const QImage image = page.grab().toImage();
            const QString name = QStringLiteral("chat-views-%1-%2.png")
                                     .arg(QString::fromUtf16(language),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
            // Not a blank page: many distinct colours were painted.
            QSet<QRgb> colors;
            // Every fifth pixel both ways is enough: 220 by 192 samples at 1100 by 960.
            for (int y = 0; y < image.height(); y += 5)
                for (int x = 0; x < image.width(); x += 5)
                    colors.insert(image.pixel(x, y));
            EXPECT_GT(colors.size(), 50) << name.toStdString();

            // The explanation an edited mark opens, over the page.
            page.findChild<EditedLabel *>()->click();
            PbxOverlayLayer *layer = PbxOverlayLayer::of(&page);
            // The route need not be on the layer as soon as click() returns, so the test waits for
            // it.
            ASSERT_TRUE(waitUntil([&] { return layer->topRoute() != nullptr; }));
            // Lets events already queued for the new route run before the picture is taken.
            QCoreApplication::processEvents();
            EXPECT_TRUE(page.grab().save(
                dir + QStringLiteral("/edited-info-%1-%2.png")
                          .arg(QString::fromUtf16(language),
                               dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // The page is destroyed at the end of this pass, so the route is closed and seen to be
            // gone first.
            layer->topRoute()->dismiss();
            ASSERT_TRUE(waitUntil([&] { return layer->topRoute() == nullptr; }));
        }
    }
}
