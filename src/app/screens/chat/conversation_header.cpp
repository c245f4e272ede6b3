/*
 * Lays out the title bar once, in the constructor, from what conversationHeaderFacts() works out.
 * The name, the subtitle and the number to dial are fixed from then on, so a changed conversation
 * or peer needs a new header, while the call button keeps following the phone state. Back goes to
 * the route requests, a call to the phone calls, and both the title and the details button to
 * onDetails.
 */
#include "app/screens/chat/conversation_header.h"

#include "app/desktop_shell/pane_scope.h"
#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/chat_header_title.h"
#include "app/screens/chat/conversation_header_facts.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace halvestra {

namespace {

constexpr int toolbarHeight = 44;

// The avatar and the names as one button: the whole row takes the tap.
class TitleButton : public QAbstractButton
{
public:
    TitleButton(const ConversationHeaderFacts &facts, const QString &accessibleName,
                QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // The button sets no text of its own, as the names are child widgets, so assistive
        // technology needs this name to announce it.
        setAccessibleName(accessibleName);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new ActorAvatar(facts.name, facts.presence, 36, facts.group, this));
        auto *name = newPbxText(facts.name, [](const PbxTheme &t) {
            return t.text.titleSmall.withColor(t.colors.text);
        });
        name->setObjectName(QStringLiteral("header-name"));
        name->setMaxLines(1);
        // Stays null for an empty subtitle, and ChatHeaderTitle is then given the name alone.
        PbxText *subtitle = nullptr;
        if (!facts.subtitle.isEmpty()) {
            subtitle = newPbxText(facts.subtitle, [](const PbxTheme &t) {
                return t.text.bodySmall.resized(13, 18).withColor(t.colors.textMuted);
            });
            subtitle->setObjectName(QStringLiteral("header-subtitle"));
            subtitle->setMaxLines(1);
        }
        row->addWidget(new ChatHeaderTitle(name, subtitle, this), 1);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it has to be overridden. The body is
    // empty because the child widgets do the drawing.
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

ConversationHeader::ConversationHeader(ProviderContainer &container,
                                       const Conversation &conversation,
                                       const std::optional<Person> &peer,
                                       std::function<void()> onDetails, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("conversation-header"));
    setFixedHeight(barHeight);
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    const ConversationHeaderFacts facts = conversationHeaderFacts(l10n, conversation, peer);
    m_subtitle = facts.subtitle;

    auto *row = new QHBoxLayout(this);
    // The bottom margin is 52 - 44 = 8, which keeps the buttons and names in the upper 44 pixels.
    // toolbarHeight must not exceed barHeight, or the margin turns negative.
    row->setContentsMargins(4, 0, 8, barHeight - toolbarHeight);
    row->setSpacing(4);
    // Inside a pane the pane gives the way back.
    if (!PaneScope::of(parent)) {
        auto *back = PbxButton::iconButton(lucide::chevronLeft, l10n.desktopPaneBack(), this);
        back->setObjectName(QStringLiteral("header-back"));
        // Goes null if the container is destroyed first, and a click then does nothing.
        QPointer<ProviderContainer> at(&container);
        connect(back, &QAbstractButton::clicked, this, [at] {
            if (at)
                at->read(routeRequestsProvider)->popOr(Routes::chat());
        });
        row->addWidget(back);
    }
    auto *title = new TitleButton(facts, l10n.chatConversationDetails(), this);
    title->setObjectName(QStringLiteral("header-title"));
    // onDetails must hold a function, since calling an empty std::function throws. The details
    // button below runs the same callback.
    connect(title, &QAbstractButton::clicked, this, [onDetails] { onDetails(); });
    row->addWidget(title, 1);

    // Without a number m_call stays null, callButton() returns that null, and the phone state is
    // not watched.
    if (facts.callNumber) {
        m_call = PbxButton::iconButton(lucide::phone, l10n.chatCallPerson(facts.name), this);
        m_call->setObjectName(QStringLiteral("header-call"));
        m_call->setToolTip(l10n.chatCallPerson(facts.name));
        m_call->setForegroundFn([](const PbxTheme &t) { return t.colors.primary; });
        connect(m_call, &QAbstractButton::clicked, this,
                [&container, number = *facts.callNumber, name = facts.name] {
                    container.read(phoneCallsProvider)->call(number, name);
                });
        // Made only after m_call is set, so it needs no null test.
        const auto follow = [this](const PhoneState &phone) {
            m_call->setEnabled(phone.canDial());
        };
        // Sets the button from the present state, so it is right before the first change is
        // reported.
        follow(container.read(phoneControllerProvider)->state());
        container.watch(this, phoneControllerProvider, follow);
        row->addWidget(m_call);
    }
    auto *details =
        PbxButton::iconButton(lucide::moreVertical, l10n.chatConversationDetails(), this);
    details->setObjectName(QStringLiteral("header-details"));
    details->setToolTip(l10n.chatConversationDetails());
    connect(details, &QAbstractButton::clicked, this, [onDetails] { onDetails(); });
    row->addWidget(details);
}

void ConversationHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A line one pixel high along the bottom edge. With the bar fixed at 52 it lies at y = 51,
    // inside the row's bottom margin, where the row's widgets do not cover it.
    p.fillRect(QRect(0, height() - 1, width(), 1), pbxColorsOf(this).border);
}

} // namespace halvestra
