/*
 * Builds the bar over an open conversation and keeps its subtitle current. The constructor lays
 * out identity, call, files and panel toggle once from the conversation, peer and location it is
 * given. After that two things change: the call button follows the phone state, and a group's
 * subtitle follows presence and the member list through updateSubtitle(). Clicks change no state
 * here; they ask the phone for a call or the router for another location.
 */
#include "app/screens/chat/desktop_conversation_header.h"

#include "app/desktop_shell/desktop_location.h"
#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/chat_header_title.h"
#include "app/screens/chat/conversation_header_facts.h"
#include "design/desktop_drag_area.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_presence_controller.h"
#include "features/chat/conversation_members.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/providers/future_provider.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QPainter>

namespace halvestra {

// Needs a conversation plus either a thread or the details. A conversation shown by itself gives
// false, and so does a location without a conversation id, whatever else it holds.
bool chatSidePanelOpen(const QString &location)
{
    const DesktopLocation l = DesktopLocation::parse(location);
    return l.conversationId && (l.threadRootId || l.details);
}

DesktopConversationHeader::DesktopConversationHeader(ProviderContainer &container,
                                                     const Conversation &conversation,
                                                     const std::optional<Person> &peer,
                                                     const QString &location, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_conversation(conversation)
    , m_peer(peer)
{
    // The conversation and peer are kept as copies because updateSubtitle() works out the header
    // facts again later. Name, buttons and toggle are set up here and not revisited, so a change
    // in those needs a new header.
    setObjectName(QStringLiteral("desktop-conversation-header"));
    setFixedHeight(barHeight);
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    const ConversationHeaderFacts facts = conversationHeaderFacts(l10n, conversation, peer);

    auto *identity = new QWidget;
    identity->setAccessibleName(facts.name);
    auto *identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(12);
    identityRow->addWidget(new ActorAvatar(facts.name, facts.presence, 36, facts.group, identity));
    auto *name = newPbxText(
        facts.name, [](const PbxTheme &t) { return t.text.titleSmall.withColor(t.colors.text); });
    name->setObjectName(QStringLiteral("header-name"));
    name->setMaxLines(1);
    name->setHeading(true);
    // Starts empty; updateSubtitle() at the end of the constructor fills it, once the member list
    // and presence can be taken into account.
    m_subtitle = newPbxText({}, [](const PbxTheme &t) {
        return t.text.bodySmall.resized(13, 18).withColor(t.colors.textMuted);
    });
    m_subtitle->setObjectName(QStringLiteral("header-subtitle"));
    m_subtitle->setMaxLines(1);
    identityRow->addWidget(new ChatHeaderTitle(name, m_subtitle, identity), 1);

    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row off the pixel line on which paintEvent() draws the
    // border.
    row->setContentsMargins(20, 0, 16, 1);
    row->setSpacing(8);
    // The stretch of 1 gives the identity the spare width, which pushes the buttons to the right
    // edge and leaves the widest part of the bar for dragging.
    row->addWidget(new DesktopDragArea(identity, this), 1);

    // Number and name are copied into the callback, since facts ends with the constructor while
    // the button lives on.
    if (facts.callNumber) {
        m_call = new DesktopIconButton(
            lucide::phone, l10n.chatCallPerson(facts.name),
            [&container, number = *facts.callNumber, name = facts.name] {
                container.read(phoneCallsProvider)->call(number, name);
            },
            18, this);
        m_call->setObjectName(QStringLiteral("header-call"));
        const auto follow = [this](const PhoneState &phone) {
            m_call->setEnabled(phone.canDial());
        };
        // Called once by hand so the button starts in the right state; the watch below then passes
        // on later changes of the phone.
        follow(container.read(phoneControllerProvider)->state());
        container.watch(this, phoneControllerProvider, follow);
        row->addWidget(m_call);
    }
    if (conversation.spaceId) {
        m_files = new PbxButton(PbxButtonKind::outlined, l10n.chatGroupFiles(), this);
        m_files->setObjectName(QStringLiteral("header-group-files"));
        m_files->setGlyph(lucide::folder);
        m_files->setMinimumHeightOverride(36);
        connect(m_files, &QAbstractButton::clicked, this,
                [&container, space = *conversation.spaceId] {
                    container.read(routeRequestsProvider)->go(Routes::folder(space));
                });
        row->addWidget(m_files);
    }
    // Read once: the icon's selected look, its label and its target all come from this one value,
    // so they agree with each other. When open, a press goes to the plain conversation, which
    // closes a thread as well as the details. When closed, a press opens the details.
    const bool open = chatSidePanelOpen(location);
    const QString id = conversation.id;
    m_toggle = new DesktopIconButton(
        lucide::panelRight, open ? l10n.chatHidePanel() : l10n.chatShowDetailsPanel(),
        [&container, open, id] {
            container.read(routeRequestsProvider)
                ->go(open ? Routes::conversation(id) : Routes::conversationDetails(id));
        },
        18, this);
    m_toggle->setObjectName(QStringLiteral("header-panel-toggle"));
    m_toggle->setSelected(open);
    row->addWidget(m_toggle);

    // Only a group's subtitle counts available people, so other conversations need no watch. The
    // lambda is generic because the two providers hand over different state types, and it ignores
    // both: updateSubtitle() reads the current values itself.
    if (facts.group) {
        const auto changed = [this](const auto &) { updateSubtitle(); };
        container.watch(this, chatPresenceProvider, changed);
        container.watch(this, conversationMembersProvider(id), changed);
    }
    updateSubtitle();
}

QString DesktopConversationHeader::subtitle() const
{
    return m_subtitle->text();
}

// Works out the whole subtitle afresh on each call, so it does not matter which of the two watched
// providers changed first.
void DesktopConversationHeader::updateSubtitle()
{
    // Stays empty until the member list has a value, which keeps "not known yet" apart from
    // "nobody is available", a count of 0.
    std::optional<qint64> available;
    if (m_conversation.kind == ConversationKind::group) {
        const auto members =
            m_container.read(conversationMembersProvider(m_conversation.id))->state();
        if (members.value) {
            const ChatPeople people = m_container.read(chatPresenceProvider)->state();
            qint64 count = 0;
            // A member without a presence entry is not counted. With five members, three of them
            // found in people and two of those available, the count is 2.
            for (const ConversationMember &member : *members.value) {
                const auto person = people.find(member.id);
                if (person != people.end() && person->presence == TeamPresence::available)
                    ++count;
            }
            available = count;
        }
    }
    const QString text =
        conversationHeaderFacts(AppLocalizations::of(this), m_conversation, m_peer, available)
            .subtitle;
    m_subtitle->setText(text);
    // An empty subtitle is hidden and comes back as soon as a later update has text.
    m_subtitle->setVisible(!text.isEmpty());
}

// Draws just the bottom line, at y = 63 for a bar 64 high; the rest of the bar is left unfilled.
void DesktopConversationHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), pbxColorsOf(this).border);
}

} // namespace halvestra
