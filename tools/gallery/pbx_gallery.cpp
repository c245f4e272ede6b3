/*
 * Builds a catalogue of the design system's widgets and renders it, live or into PNG files. Small
 * builder functions each return one parentless group of samples, and PbxGalleryPage arranges them
 * in two columns under a single theme; PbxGallery puts a light and a dark page side by side. The
 * page pictures come from a page that is never shown, while the dialog pictures need a shown
 * window in which each dialog is opened, grabbed and dismissed in turn. The builders take no theme
 * argument: the theme is set on the page or window that holds their widgets.
 */
#include "gallery/pbx_gallery.h"

#include "design/notice.h"
#include "design/pbx_actions_dialog.h"
#include "design/pbx_avatar.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_checklist.h"
#include "design/pbx_confirm_dialog.h"
#include "design/pbx_count_badge.h"
#include "design/pbx_decision_banner.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_fact_line.h"
#include "design/pbx_facts_card.h"
#include "design/pbx_group_card.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_labeled.h"
#include "design/pbx_list_row.h"
#include "design/pbx_logo.h"
#include "design/pbx_meter.h"
#include "design/pbx_options_dialog.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_page_header.h"
#include "design/pbx_quiet_filter.h"
#include "design/pbx_screen_intro.h"
#include "design/pbx_search_field.h"
#include "design/pbx_segmented.h"
#include "design/pbx_select.h"
#include "design/pbx_selection_mark.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_spinner.h"
#include "design/pbx_status_line.h"
#include "design/pbx_step_scaffold.h"
#include "design/pbx_tab_bar.h"
#include "design/pbx_text.h"
#include "design/pbx_text_dialog.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "design/presence_mark.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Takes over `content`: the layout sits on `holder`, so addWidget makes `holder` the parent. The
// result has no parent itself and must be added to a layout by the caller, or it leaks.
QWidget *section(const QString &title, QWidget *content)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PbxGroupHeader(title, QMargins(0, 18, 0, 8)));
    column->addWidget(content);
    return holder;
}

// Centres the items vertically, so avatars of 32 and 80 pixels share one middle line. The stretch
// at the end takes up the spare width; without it the items would be spread over the whole column.
QWidget *row(const QList<QWidget *> &items, int spacing = 12)
{
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget *item : items)
        line->addWidget(item, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return holder;
}

QWidget *buttons()
{
    auto *filled = new PbxButton(PbxButtonKind::filled, QStringLiteral("Connect"));
    auto *disabled = new PbxButton(PbxButtonKind::filled, QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    auto *outlined = new PbxButton(PbxButtonKind::outlined, QStringLiteral("Cancel"));
    auto *text = new PbxButton(PbxButtonKind::text, QStringLiteral("Try again"));
    // The only sample that combines two modifiers, destructive and small, so it also shows how a
    // small button sits beside those of normal height.
    auto *destructive = new PbxButton(PbxButtonKind::filled, QStringLiteral("Remove"));
    destructive->setDestructive(true);
    destructive->setSmall(true);
    auto *icon = PbxButton::iconButton(lucide::search, QStringLiteral("Search"));
    return row({filled, disabled, outlined, text, destructive, icon}, 8);
}

QWidget *avatars()
{
    auto *a1 = new PbxAvatar(44);
    a1->setName(QStringLiteral("anna maria"));
    a1->setPresence(PresenceShape::available);
    auto *a2 = new PbxAvatar(44);
    a2->setName(QStringLiteral("Łucja Nowak"));
    a2->setTone(PbxAvatarTone::primary);
    a2->setPresence(PresenceShape::busy);
    // No name is set here, which shows what the avatar draws when it has nothing to take initials
    // from.
    auto *a3 = new PbxAvatar(44);
    a3->setPresence(PresenceShape::away);
    auto *a4 = new PbxAvatar(56);
    a4->setName(QStringLiteral("Queue"));
    a4->setSquare(true);
    a4->setPresence(PresenceShape::ringing);
    auto *a5 = new PbxAvatar(32);
    a5->setName(QStringLiteral("Ewa"));
    a5->setPresence(PresenceShape::doNotDisturb);
    auto *a6 = new PbxAvatar(80);
    a6->setName(QStringLiteral("Marek"));
    a6->setPresence(PresenceShape::unavailable);
    QList<QWidget *> items{a1, a2, a3, a4, a5, a6};
    // The six shapes are the same ones the avatars above carry, repeated as bare marks so that
    // each can be compared with its form on an avatar. A new PresenceShape has to be added to this
    // list by hand.
    for (PresenceShape s :
         {PresenceShape::available, PresenceShape::busy, PresenceShape::away,
          PresenceShape::unavailable, PresenceShape::ringing, PresenceShape::doNotDisturb})
        items.append(new PresenceMark(s, 14));
    return row(items, 10);
}

QWidget *tiles()
{
    // The four selection marks run through both values of their two flags. The badges grow from
    // one digit to three, 3, 42 and 120, to show how the width follows the number.
    return row({new PbxIconTile(lucide::phone, 40, PbxTileTone::muted),
                new PbxIconTile(lucide::users, 44, PbxTileTone::primary),
                new PbxIconTile(lucide::wifiOff, 56, PbxTileTone::warning),
                new PbxIconTile(lucide::trash, 64, PbxTileTone::destructive),
                new PbxIcon(lucide::messageSquare, 24, {}), new PbxSpinner,
                new PbxSelectionMark(true, true), new PbxSelectionMark(false, true),
                new PbxSelectionMark(true, false), new PbxSelectionMark(false, false),
                new PbxCountBadge(3), new PbxCountBadge(42, true),
                new PbxCountBadge(120, false, PbxBadgeTone::danger)},
               10);
}

QWidget *rows()
{
    auto *r1 = new PbxListRow(QStringLiteral("Anna Kowalska"));
    auto *avatar = new PbxAvatar(44);
    avatar->setName(QStringLiteral("Anna Kowalska"));
    avatar->setPresence(PresenceShape::available);
    r1->setLeading(avatar);
    r1->setMeta(QStringLiteral("12:40"));
    r1->setSubtitle(QStringLiteral("Outgoing call, 3 min 12 s"));
    // The empty handler makes this the row with a tap action, though a tap does nothing. The
    // second row shows the selected state instead, and the third has a button of its own at the
    // end.
    r1->setOnTap([] {});
    auto *r2 = new PbxListRow(QStringLiteral("Sales queue"));
    r2->setLeading(new PbxIconTile(lucide::users, 44, PbxTileTone::primary));
    r2->setSubtitle(QStringLiteral("4 people waiting"));
    r2->addTrailing(new PbxCountBadge(4));
    r2->setSelected(true);
    auto *r3 = new PbxListRow(QStringLiteral("Voicemail"));
    r3->setLeading(new PbxIconTile(lucide::mic, 44, PbxTileTone::muted));
    r3->addTrailing(PbxButton::iconButton(lucide::moreVertical, QStringLiteral("More")));
    // The card receives the finished rows, so anything that changes a row is done before this
    // call.
    return new PbxGroupCard({r1, r2, r3}, 76);
}

QWidget *banners()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PbxInfoBanner(
        QStringLiteral("Calls ring on this computer."),
        QStringLiteral("Keep Halvestra open to answer calls from your desk phone number."),
        lucide::info));
    column->addWidget(new PbxInfoBanner(QStringLiteral("Microphone blocked."),
                                        QStringLiteral("Allow the microphone in the settings."),
                                        lucide::circleExclamation, nullptr, true));
    // These two are made small before they go into the decision banner below, which receives them
    // as ready widgets.
    auto *retry = new PbxButton(PbxButtonKind::filled, QStringLiteral("Retry"));
    retry->setSmall(true);
    auto *other = new PbxButton(PbxButtonKind::outlined, QStringLiteral("Use another"));
    other->setSmall(true);
    column->addWidget(new PbxDecisionBanner(QStringLiteral("The PBX could not be reached"),
                                            QStringLiteral("Check the network and try again."),
                                            lucide::wifiOff, PbxTileTone::destructive,
                                            {retry, other}, false));
    // One line for each of three tones: ready, pending and broken. Only the broken one gets a
    // detail text and an action, and its Retry does nothing here.
    auto *s1 = new PbxStatusLine;
    s1->setStatus(QStringLiteral("Phone ready"), PbxStatusTone::ready);
    auto *s2 = new PbxStatusLine;
    s2->setStatus(QStringLiteral("Connecting the phone…"), PbxStatusTone::pending, {}, true);
    auto *s3 = new PbxStatusLine;
    s3->setStatus(QStringLiteral("The phone is not connected"), PbxStatusTone::broken,
                  QStringLiteral("The PBX refused the registration."));
    s3->setAction(QStringLiteral("Retry"), [] {});
    column->addWidget(s1);
    column->addWidget(s2);
    column->addWidget(s3);
    column->addWidget(new Notice(QStringLiteral("No results."), false));
    column->addWidget(new Notice(QStringLiteral("The number is not valid."), true));
    return holder;
}

QWidget *cards()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        new PbxFactsCard({{QStringLiteral("Number"), QStringLiteral("204"), false},
                          {QStringLiteral("Address"), QStringLiteral("pbx.example.com:8443"), true},
                          {QStringLiteral("Devices"), QStringLiteral("3"), false}},
                         44, 15, 15));
    column->addWidget(new PbxChecklist(QStringLiteral("On the PBX"),
                                       {QStringLiteral("Open the user portal."),
                                        QStringLiteral("Choose Devices, then Pair."),
                                        QStringLiteral("Scan the code with this computer.")},
                                       false));
    column->addWidget(new PbxFactLine(lucide::lock, QStringLiteral("Calls and chats stay on your "
                                                                   "company's own PBX.")));
    auto *meters = new QWidget;
    auto *meterColumn = new QVBoxLayout(meters);
    meterColumn->setContentsMargins(0, 0, 0, 0);
    // The two meters differ in fill and in the second argument, so both the plain and the flagged
    // look appear: 0.42 without the flag and 0.95 with it.
    meterColumn->addWidget(new PbxMeter(0.42));
    meterColumn->addWidget(new PbxMeter(0.95, true));
    column->addWidget(meters);
    return holder;
}

QWidget *controls()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PbxSegmented({{QStringLiteral("All")},
                                        {QStringLiteral("Missed"), 2, QStringLiteral("2 missed")},
                                        {QStringLiteral("Voicemail")}},
                                       0, {}));
    column->addWidget(new PbxQuietFilter(
        {{QStringLiteral("Today")}, {QStringLiteral("This week")}, {QStringLiteral("Missed"), 5}},
        1, {}));
    auto *field = new PbxTextField;
    field->setHint(QStringLiteral("Display name"));
    column->addWidget(new PbxLabeled(QStringLiteral("Name"), field));
    // The error is set directly and no check runs. The sample name contains the "?" that the
    // message complains about, so the two texts have to be changed together.
    auto *error = new PbxTextField;
    error->setText(QStringLiteral("report?.pdf"));
    error->setErrorText(QStringLiteral("The name may not contain ?."));
    column->addWidget(error);
    column->addWidget(new PbxSearchField(QStringLiteral("Search people"), {}));
    auto *tabs = new PbxTabBar(
        {{lucide::clock, QStringLiteral("History"), 0, {}},
         {lucide::users, QStringLiteral("Team"), 0, {}},
         {lucide::messageSquare, QStringLiteral("Chat"), 3, QStringLiteral("3 unread")},
         {lucide::user, QStringLiteral("Account"), 0, {}}},
        0, {});
    column->addWidget(tabs);
    return holder;
}

QWidget *brand()
{
    // The colour is given as a function of the theme, not as a value. This builder does not know
    // whether it is making the light or the dark sample, so the colour has to be looked up from
    // the theme the box is given.
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.brand; }, 16);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 16, 20, 16);
    column->addWidget(new PbxLogo(28));
    column->addWidget(new PbxLogo(18));
    auto *avatar = new PbxAvatar(44);
    avatar->setName(QStringLiteral("Brand"));
    avatar->setTone(PbxAvatarTone::onBrand);
    column->addWidget(avatar);
    return box;
}

QWidget *emptyAndScaffold()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto *empty = new PbxEmptyState(lucide::messageSquare, QStringLiteral("No conversations"),
                                    QStringLiteral("Start a chat with a colleague."));
    // The handlers are empty, so both buttons are drawn as they would be in use but lead nowhere.
    empty->setAction(
        QStringLiteral("New chat"), [] {}, lucide::penSquare);
    empty->setSecondaryAction(QStringLiteral("Learn more"), [] {});
    column->addWidget(empty);
    auto *frame = new PbxBox([](const PbxTheme &t) { return t.colors.background; }, 16);
    frame->setBorder([](const PbxTheme &t) { return t.colors.border; });
    // The step page is a full screen in normal use, so it is held to a fixed height here to keep
    // it from stretching with the column.
    frame->setFixedHeight(470);
    auto *frameLayout = new QVBoxLayout(frame);
    // One pixel on each side keeps the scaffold from covering the border that the frame draws.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    PbxStepScaffold::Params params;
    // The widgets in `params` have no parent yet; they are handed over when the scaffold is built
    // from it below.
    params.tile = new PbxIconTile(lucide::phone, 56, PbxTileTone::primary);
    params.title = QStringLiteral("Connect to your PBX");
    params.subtitle = QStringLiteral("Enter the address your administrator gave you.");
    auto *address = new PbxTextField;
    address->setHint(QStringLiteral("pbx.example.com"));
    params.body = {new PbxLabeled(QStringLiteral("PBX address"), address)};
    params.bottomActions = {new PbxButton(PbxButtonKind::filled, QStringLiteral("Continue"))};
    params.onBack = [] {};
    frameLayout->addWidget(new PbxStepScaffold(params));
    column->addSpacing(12);
    column->addWidget(frame);
    return holder;
}

} // namespace

PbxGalleryPage::PbxGalleryPage(const PbxTheme &theme, QWidget *parent)
    : QWidget(parent)
{
    // Set on the page itself, which makes it the one place that decides how all the samples below
    // look. Two pages with different themes can therefore stand in the same window.
    setPbxTheme(this, theme);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 20, 20);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    // The grid has no left margin, so the left column brings its own 20 pixels; the grid supplies
    // the matching 20 on the right.
    left->setContentsMargins(20, 0, 0, 0);
    left->addWidget(new PbxPageHeader(
        theme.isDark() ? QStringLiteral("Dark theme") : QStringLiteral("Light theme"),
        {PbxButton::iconButton(lucide::search, QStringLiteral("Search"))}));
    left->addWidget(new PbxScreenIntro(QStringLiteral("Components"),
                                       QStringLiteral("Every view of the design system, drawn "
                                                      "from the tokens of this theme.")));
    left->addWidget(section(QStringLiteral("BUTTONS"), buttons()));
    left->addWidget(section(QStringLiteral("AVATARS AND PRESENCE"), avatars()));
    left->addWidget(section(QStringLiteral("TILES, MARKS AND BADGES"), tiles()));
    left->addWidget(section(QStringLiteral("ROWS"), rows()));
    left->addWidget(section(QStringLiteral("BANNERS AND STATUS"), banners()));
    // Takes up the spare height when this column is the shorter one. The right column ends in the
    // same way, so the sections of both stay at the top instead of drifting apart.
    left->addStretch(1);
    right->addWidget(section(QStringLiteral("CARDS"), cards()));
    right->addWidget(section(QStringLiteral("SELECTION"), controls()));
    right->addWidget(section(QStringLiteral("BRAND"), brand()));
    right->addWidget(section(QStringLiteral("EMPTY STATE AND STEP PAGE"), emptyAndScaffold()));
    right->addStretch(1);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    // With the gap of 24 and the right margin of 20, the page is at least 480 + 24 + 420 + 20 =
    // 944 pixels wide, just under the 960 that the screenshots use as their minimum.
    grid->setColumnMinimumWidth(0, 480);
    grid->setColumnMinimumWidth(1, 420);
}

// A plain QWidget subclass draws no theme background by itself, so the page fills its whole area
// first and the child widgets are painted over it. The colour is read at each paint rather than
// stored. grab() goes through here too, so the pictures have the same background.
void PbxGalleryPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).background);
}

PbxGallery::PbxGallery(QWidget *parent)
    : QWidget(parent)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(new PbxGalleryPage(PbxTheme::light()));
    line->addWidget(new PbxGalleryPage(PbxTheme::dark()));
}

// Needs a running QApplication but no visible window. Writes gallery-light.png and
// gallery-dark.png, replacing files of those names, and returns false if the folder cannot be made
// or either file cannot be saved.
bool writePbxGalleryScreenshots(const QString &folder)
{
    loadPbxFonts();
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    for (const PbxTheme *theme : {&PbxTheme::light(), &PbxTheme::dark()}) {
        PbxGalleryPage page(*theme);
        // Sized twice on purpose. The first size comes from the hint before polishing;
        // ensurePolished then lets the style set fonts and metrics, which can change the hint, so
        // it is read again. The lower bound of 960 by 600 applies both times.
        page.resize(page.sizeHint().expandedTo(QSize(960, 600)));
        page.ensurePolished();
        page.resize(page.sizeHint().expandedTo(QSize(960, 600)));
        const QString name = theme->isDark() ? QStringLiteral("gallery-dark.png")
                                             : QStringLiteral("gallery-light.png");
        // save() stands before `ok` so that it always runs: a failed light picture does not stop
        // the dark one, yet still makes the result false.
        ok = page.grab().save(folder + QLatin1Char('/') + name) && ok;
    }
    return ok;
}

} // namespace halvestra

namespace halvestra {

namespace {

// Handling one event can post others, such as a new layout after a show, so several rounds are
// run. It does not wait for time to pass: a timer that is not yet due stays pending.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Opens one dialog through `open`, grabs the window with it, and leaves the window empty for the
// next shot. The picture is taken before the inspector runs, so nothing the inspector does can
// alter it.
QImage shot(QWidget &window, const std::function<void()> &open, const QString &form, bool phone,
            const PbxDialogInspector &inspect)
{
    open();
    settle();
    const QImage image = window.grab().toImage();
    PbxOverlayLayer *layer = PbxOverlayLayer::of(&window);
    // An empty inspector is skipped. The route it receives is still open at this moment but is
    // dismissed right afterwards, so the pointer must not be kept beyond the call.
    if (inspect && layer->topRoute())
        inspect(PbxDialogShot{form, phone, layer->topRoute()});
    // Loops because `open` may have put up more than one route. It ends only if dismiss() takes
    // the route off the top at once; a dismiss that waited for the event loop would keep it
    // spinning, as no events are processed inside.
    while (PbxOverlayRoute *route = layer->topRoute())
        route->dismiss();
    settle();
    return image;
}

} // namespace

// Makes four sheets, one for each pairing of two themes and two forms, with four dialogs on each.
// The form is switched through an environment variable of this process, so no other thread should
// read or write the environment meanwhile.
bool writePbxDialogScreenshots(const QString &folder, const PbxDialogInspector &inspect)
{
    loadPbxFonts();
    if (!QDir().mkpath(folder))
        return false;
    // The value alone cannot tell an unset variable from one set to nothing, as qgetenv gives an
    // empty array for both. The flag keeps them apart for the restore at the end.
    const QByteArray oldOs = qgetenv("HALVESTRA_OS");
    const bool hadOs = qEnvironmentVariableIsSet("HALVESTRA_OS");
    bool ok = true;
    for (const PbxTheme *theme : {&PbxTheme::light(), &PbxTheme::dark()}) {
        for (const char *os : {"macos", "ios"}) {
            const bool phone = QByteArray(os) == "ios";
            // Set before the window and its widgets are built, so that code reading the variable
            // during construction or while opening a dialog already finds this round's form.
            // `phone` itself only chooses the size, the captions and the file name.
            qputenv("HALVESTRA_OS", os);
            // Lives for one round only: leaving the loop body destroys it with its page and
            // controls, so nothing built for one form or theme carries over to the next.
            QWidget window;
            window.resize(phone ? QSize(390, 700) : QSize(720, 560));
            setPbxTheme(&window, *theme);
            auto *page =
                new PbxBox([](const PbxTheme &t) { return t.colors.background; }, 0, &window);
            // The page is a child of the window but in no layout of it, so it gets its size by
            // hand. This has to follow the resize above, and the page would not follow a later
            // one.
            page->setGeometry(window.rect());
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(20, 20, 20, 20);
            column->addWidget(new PbxScreenIntro(QStringLiteral("Dialogs"),
                                                 phone ? QStringLiteral("Phone form")
                                                       : QStringLiteral("Desktop form")));
            // Serves as the anchor for the options dialog below. Its own list has a single entry
            // and is not the list shown there.
            auto *select = new PbxSelect(QStringLiteral("Availability"),
                                         {{QStringLiteral("Available")}}, 0, {});
            column->addWidget(select);
            column->addStretch(1);
            // The window must be shown and laid out before the first dialog opens; until then the
            // select's field has no final position to anchor to.
            window.show();
            settle();
            QList<QImage> images;
            // The order of the four shots fixes their place on the sheet: confirm and options on
            // top, actions and text below.
            images << shot(
                window,
                [&] {
                    showPbxConfirm(&window, QStringLiteral("Remove Anna Kowalska?"),
                                   QStringLiteral("She will no longer see this group's messages."),
                                   QStringLiteral("Remove"), QStringLiteral("Cancel"),
                                   lucide::trash,
                                   {{lucide::messageSquare, QStringLiteral("Her messages stay.")},
                                    {lucide::users, QStringLiteral("The group keeps 4 people.")}});
                },
                QStringLiteral("confirm"), phone, inspect);
            images << shot(
                window,
                [&] {
                    PbxOptionsExtras extras;
                    extras.anchor = select->field();
                    extras.footnote = QStringLiteral("Others see this status in the team list.");
                    extras.footnoteIcon = lucide::info;
                    extras.closeLabel = QStringLiteral("Close");
                    showPbxOptionsAt(
                        &window,
                        {{QStringLiteral("Available"), QStringLiteral("Calls ring")},
                         {QStringLiteral("Break"), QStringLiteral("Queue calls pause")},
                         {QStringLiteral("Offline")}},
                        0, QStringLiteral("Availability"), extras);
                },
                QStringLiteral("options"), phone, inspect);
            images << shot(
                window,
                [&] {
                    // No anchor is set here, unlike for the options above, so this shot shows the
                    // actions placed without one.
                    PbxActionsExtras extras;
                    extras.title = QStringLiteral("Message from Anna");
                    extras.note = QStringLiteral("Today, 12:40");
                    showPbxActionsAt(&window,
                                     {{QStringLiteral("Copy text"), lucide::copy, false, {}},
                                      {QStringLiteral("Forward"), lucide::messageSquare, false,
                                       QStringLiteral("To another chat")},
                                      {QStringLiteral("Delete"), lucide::trash, true, {}}},
                                     extras);
                },
                QStringLiteral("actions"), phone, inspect);
            images << shot(
                window,
                [&] {
                    // Nothing in this round submits the sheet, so the handler with its empty
                    // result is there only because the call needs one. The snack is opened right
                    // after, so one picture shows both together.
                    showPbxTextSheet(
                        &window, QStringLiteral("Rename file"), QStringLiteral("Name"),
                        QStringLiteral("Rename"), QStringLiteral("Cancel"),
                        [](QString) -> QCoro::Task<std::optional<QString>> { co_return {}; },
                        QStringLiteral("report.pdf"));
                    showPbxSnack(&window, QStringLiteral("File renamed."), QStringLiteral("Undo"),
                                 [] {});
                },
                QStringLiteral("text"), phone, inspect);
            // Two by two windows with a gap of 8 pixels: 788 by 1408 for the phone form and 1448
            // by 1128 for the desktop form. A new QImage holds undefined pixels, so the fill is
            // needed for the gap to come out grey.
            QImage sheet(window.width() * 2 + 8, window.height() * 2 + 8, QImage::Format_RGB32);
            sheet.fill(Qt::gray);
            QPainter painter(&sheet);
            // The remainder gives the column and the quotient the row. On the phone sheet the
            // fourth picture, i = 3, goes to x = 398 and y = 708. A fifth would fall below the
            // sheet, which has room for two rows.
            for (int i = 0; i < images.size(); ++i)
                painter.drawImage(
                    QPoint((i % 2) * (window.width() + 8), (i / 2) * (window.height() + 8)),
                    images[i]);
            // Ended by hand because the painter lives until the end of the round, and the image
            // should not be saved while it is still being painted on.
            painter.end();
            const QString name =
                QStringLiteral("dialogs-%1-%2.png")
                    .arg(theme->isDark() ? QStringLiteral("dark") : QStringLiteral("light"),
                         phone ? QStringLiteral("phone") : QStringLiteral("desktop"));
            ok = sheet.save(folder + QLatin1Char('/') + name) && ok;
        }
    }
    // Puts the variable back as it was, including the unset state. The early return above comes
    // before the first change, so it has nothing to restore.
    if (hadOs)
        qputenv("HALVESTRA_OS", oldOs);
    else
        qunsetenv("HALVESTRA_OS");
    return ok;
}

} // namespace halvestra
