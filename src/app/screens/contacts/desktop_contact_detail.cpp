/*
 * Builds the pane for one chosen contact. The two factories, member() and client(), each create a
 * bare widget, put the subtitle, buttons and cards into its fields, and call frame() last to lay
 * out what they gathered. After that the layout follows the width: resizeEvent() moves the buttons
 * between two rows and turns a member's cards between a row and a stack. The data is a snapshot,
 * so another contact or newer calls need a new pane.
 */
#include "app/screens/contacts/desktop_contact_detail.h"

#include "app/screens/contacts/contact_call_button.h"
#include "app/screens/contacts/contact_write_button.h"
#include "app/screens/contacts/presence_style.h"
#include "app/screens/contacts/team_member_summary.h"
#include "app/screens/history/copy_call_number.h"
#include "design/pbx_avatar.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_people.h"
#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "features/history/history_call.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

PbxText *styled(const QString &text, std::function<PbxTextStyle(const PbxTheme &)> style,
                QWidget *parent)
{
    auto *view = new PbxText(text, parent);
    view->setStyleFn(std::move(style));
    return view;
}

// canDial is read once, here: the button does not follow the phone afterwards, and
// DesktopContactsArea builds a new pane when the answer changes. The parent must already stand
// where the localizations can be found, because the label is looked up through it.
PbxButton *newCallButton(ProviderContainer &container, const QString &number, const QString &name,
                         bool canDial, QWidget *parent)
{
    auto *button =
        new PbxButton(PbxButtonKind::filled, AppLocalizations::of(parent).historyCall(), parent);
    button->setGlyph(lucide::phone);
    button->setEnabled(canDial);
    QObject::connect(button, &PbxButton::clicked, button,
                     ContactCallButton::placeCall(container, number, name));
    return button;
}

} // namespace

DesktopContactFacts::DesktopContactFacts(const QString &title, const QList<ContactFact> &facts,
                                         QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_facts(facts)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = styled(
        title, [](const PbxTheme &t) { return t.text.titleSmall; }, this);
    heading->setHeading(true);
    column->addWidget(heading);
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 12, this);
    card->setBorder([](const PbxTheme &t) { return t.colors.border; });
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 4, 16, 4);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < facts.size(); ++i) {
        const ContactFact &fact = facts.at(i);
        // Dividers go between rows, not around them: three facts get two.
        if (i > 0)
            rows->addWidget(new PbxRowDivider(0, card));
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        line->addWidget(
            styled(
                fact.label,
                [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); },
                card),
            1);
        // The flag is copied into the function because fact refers to an element of the caller's
        // list, which may be gone when the style is asked for.
        line->addWidget(styled(
            fact.value,
            [emphasised = fact.emphasised](const PbxTheme &t) {
                return emphasised ? t.text.labelLarge : t.text.bodyMedium;
            },
            card));
        rows->addLayout(line);
    }
    column->addWidget(card);
}

DesktopContactDetail::DesktopContactDetail(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contact-detail"));
}

// Runs once per pane, after the factories have filled m_call, m_second and m_cards: a card
// appended later would be in no layout, and a button would stay unplaced until the next move
// between the rows.
void DesktopContactDetail::frame(QWidget *avatar, const QString &title, QWidget *subtitle,
                                 bool cardsSideBySide)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    m_header = new QHBoxLayout;
    m_header->setSpacing(16);
    m_header->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *name = styled(
        title, [](const PbxTheme &t) { return t.text.headlineSmall; }, this);
    name->setHeading(true);
    name->setMaxLines(2);
    names->addWidget(name);
    names->addWidget(subtitle);
    m_header->addLayout(names, 1);
    // The row the buttons move to when the pane is too narrow for them beside the name; empty,
    // it takes no room.
    m_underName = new QHBoxLayout;
    m_underName->setSpacing(8);
    // placeButtons() inserts in front of this stretch, which keeps the buttons at the start of the
    // row.
    m_underName->addStretch(1);
    auto *top = new QVBoxLayout;
    top->setSpacing(16);
    top->addLayout(m_header);
    top->addLayout(m_underName);
    // Starts beside the name; a resize corrects this if the pane is too narrow.
    placeButtons(false);
    column->addLayout(top);
    m_cardsSideBySide = cardsSideBySide;
    auto *cards =
        new QBoxLayout(cardsSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_cardsLayout = cards;
    cards->setSpacing(24);
    // Equal stretch shares the width evenly, and top alignment keeps a short card from growing to
    // the height of its neighbour.
    for (DesktopContactFacts *card : m_cards)
        cards->addWidget(card, 1, Qt::AlignTop);
    // One card beside no other keeps its half of the width.
    if (cardsSideBySide && m_cards.size() == 1)
        cards->addStretch(1);
    column->addLayout(cards);
    column->addStretch(1);
}

// Takes each button out of both rows before adding it to one, so it works from any earlier
// placement, including none. The buttons stay children of the pane throughout; just their layout
// changes.
void DesktopContactDetail::placeButtons(bool underName)
{
    m_buttonsUnderName = underName;
    int index = 0;
    // Either may be null: one's own entry has no buttons, and a colleague without a chat person
    // has just the call button.
    for (PbxButton *button : {m_call, m_second}) {
        if (!button)
            continue;
        m_header->removeWidget(button);
        m_underName->removeWidget(button);
        if (underName)
            m_underName->insertWidget(index++, button);
        else
            m_header->addWidget(button, 0, Qt::AlignVCenter);
    }
}

void DesktopContactDetail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No header means frame() has not run, and then m_cardsLayout is not set either.
    if (!m_header)
        return;
    // The buttons keep their row beside the name while the name keeps room to read; a narrower
    // pane puts them under it rather than cutting the name or the buttons off.
    constexpr int nameRoom = 180;
    // Left margin, avatar, gap, name and right margin make 340. Two buttons 120 wide add 16 + 120
    // each, so 612 is needed: a pane of 611 puts them under the name, one of 612 keeps them beside
    // it.
    int needed = 32 + 80 + 16 + nameRoom + 32;
    for (PbxButton *button : {m_call, m_second}) {
        if (button)
            needed += 16 + button->sizeHint().width();
    }
    const bool underName = width() < needed;
    // The sum does not depend on where the buttons now stand, so a move cannot flip the choice
    // back at the same width.
    if (underName != m_buttonsUnderName)
        placeButtons(underName);
    // Cards side by side need room for a label and its value each; a narrower pane stacks them.
    constexpr int cardRoom = 300;
    if (m_cardsSideBySide) {
        // The limit is 32 + 300 + 24 + 300 + 32 = 688: at 687 the cards stack, at 688 they share a
        // row.
        m_cardsLayout->setDirection(width() < 32 + cardRoom + 24 + cardRoom + 32
                                        ? QBoxLayout::TopToBottom
                                        : QBoxLayout::LeftToRight);
    }
}

DesktopContactDetail *DesktopContactDetail::member(ProviderContainer &container,
                                                   const TeamMember &member,
                                                   const std::optional<ChatPerson> &person,
                                                   const Inputs &inputs, QWidget *parent)
{
    auto *detail = new DesktopContactDetail(parent);
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    const PresenceStyle style =
        presenceStyle(l10n, pbxColorsOf(parent), TeamMemberSummary::effectivePresence(member));
    auto *avatar = new PbxAvatar(80, detail);
    avatar->setName(member.displayName);
    avatar->setPresence(style.shape);
    QStringList rest;
    if (member.departmentName)
        rest << *member.departmentName;
    rest << l10n.desktopContactsNumber(member.primaryNumber);
    // The tail opens with a comma because the presence word is a span of its own, in its own
    // colour. With the label Busy and the department Sales, the line reads "Busy, Sales, " and
    // then the number text; m_subtitle holds the same words as one string.
    const QString tail = QStringLiteral(", ") + rest.join(QStringLiteral(", "));
    detail->m_subtitle = style.label + tail;
    auto *subtitle = new PbxText(QString(), detail);
    const TeamPresence presence = TeamMemberSummary::effectivePresence(member);
    // The colour is worked out again from the theme passed in, while the word and the avatar's
    // shape come from the style found above.
    subtitle->setSpansFn([label = style.label, tail, presence, at = &l10n](const PbxTheme &t) {
        return QList<PbxTextSpan>{{label, 600, presenceStyle(*at, t.colors, presence).color},
                                  {tail, std::nullopt, t.colors.textMuted}};
    });
    subtitle->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
    if (!member.self) {
        detail->m_call = newCallButton(container, member.primaryNumber, member.displayName,
                                       inputs.canDial, detail);
        if (person)
            detail->m_second = new ContactWriteButton(container, person->id, member.displayName,
                                                      inputs.view, detail, PbxButtonKind::outlined);
    }
    QList<ContactFact> facts{{l10n.desktopContactsInternalNumber(), member.primaryNumber, true}};
    if (member.departmentName)
        facts.append({l10n.desktopContactsDepartment(), *member.departmentName});
    detail->m_cards.append(
        new DesktopContactFacts(l10n.desktopContactsContactCard(), facts, detail));
    const QList<ContactFact> recent =
        contactRecentCalls(l10n, inputs.calls, member.primaryNumber, inputs.now);
    // No calls, no card: frame() then gets one card and fills the other half with a stretch.
    if (!recent.isEmpty())
        detail->m_cards.append(
            new DesktopContactFacts(l10n.desktopContactsRecentCalls(), recent, detail));
    detail->frame(avatar, member.displayName, subtitle, true);
    return detail;
}

DesktopContactDetail *DesktopContactDetail::client(ProviderContainer &container,
                                                   const ClientContact &client,
                                                   const Inputs &inputs, QWidget *parent)
{
    auto *detail = new DesktopContactDetail(parent);
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *avatar = new PbxAvatar(80, detail);
    avatar->setName(client.displayName);
    avatar->setSquare(true);
    // The formatted number is for reading; dialling, copying and finding the calls use
    // client.phoneNumber as stored.
    const QString formatted = formatPhoneNumber(client.phoneNumber);
    QStringList parts;
    if (client.organization && !client.organization->isEmpty())
        parts << *client.organization;
    // Keeps the number from appearing twice when the organization is that same formatted number.
    if (!parts.contains(formatted))
        parts << formatted;
    detail->m_subtitle = parts.join(QStringLiteral(", "));
    auto *subtitle = styled(
        detail->m_subtitle,
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); }, detail);
    detail->m_call =
        newCallButton(container, client.phoneNumber, client.displayName, inputs.canDial, detail);
    auto *copy = new PbxButton(PbxButtonKind::outlined, l10n.historyCopyNumber(), detail);
    copy->setGlyph(lucide::copy);
    // The number is copied into the handler, since client is a reference the pane does not keep;
    // with detail as context, the connection ends with the pane.
    QObject::connect(copy, &PbxButton::clicked, detail,
                     [detail, number = client.phoneNumber] { copyCallNumber(detail, number); });
    detail->m_second = copy;
    detail->m_cards.append(
        new DesktopContactFacts(l10n.desktopContactsNumbers(),
                                {{l10n.desktopContactsMainNumber(), formatted, true}}, detail));
    const QList<ContactFact> recent =
        contactRecentCalls(l10n, inputs.calls, client.phoneNumber, inputs.now);
    if (!recent.isEmpty())
        detail->m_cards.append(
            new DesktopContactFacts(l10n.desktopContactsClientCalls(), recent, detail));
    // Passing false keeps a client's cards stacked at any width.
    detail->frame(avatar, client.displayName, subtitle, false);
    return detail;
}

} // namespace halvestra
