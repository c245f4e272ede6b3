/*
 * Shows a title above a slot that holds either the list of conversations or a notice that there
 * are none. The constructor builds the frame, subscribes to the conversations in the chat state
 * and fills the slot once by hand. Each change then runs showConversations(), which empties the
 * slot and builds its content anew. A press on a row travels from the button's click through the
 * row's callback to m_chosen with a copy of the conversation.
 */
#include "app/screens/files/conversation_pick.h"

#include "app/screens/chat/actor_avatar.h"
#include "design/name_and_number.h"
#include "design/notice.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Used both as the row's minimum height and as the height given to the list, which must agree or
// rows would not fit their places.
constexpr int rowHeight = 60;

// One conversation: its avatar and its name with the peer's number.
class ConversationPickRow : public QAbstractButton
{
public:
    ConversationPickRow(const Conversation &conversation, std::function<void()> onTap,
                        QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("conversation-pick-row"));
        const QString name = conversation.displayName();
        setUpPbxPaintedButton(this, name);
        setText(QString());
        setMinimumHeight(rowHeight);
        setPbxAccessibleAction(this, QAccessibleActionInterface::pressAction(),
                               [this] { click(); });
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
        const bool group = conversation.kind == ConversationKind::group;
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        row->addWidget(new ActorAvatar(name, std::nullopt, 40, group, this));
        // A number is passed on just for a conversation that is not a group and has a peer;
        // otherwise the name stands alone.
        row->addWidget(
            new NameAndNumber(
                name, group || !conversation.peer ? std::nullopt : conversation.peer->numberLabel,
                {}, this),
            1);
        // Runs after the layout has adopted the avatar and name, so that both are found and the
        // row is announced as a single button.
        for (QWidget *child : findChildren<QWidget *>())
            setPbxAccessibleRole(child, PbxAccessibleRole::hidden);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(pbxColorsOf(this).focus, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
};

} // namespace

ConversationPick::ConversationPick(ProviderContainer &container, const AppLocalizations &l10n,
                                   std::function<void(const Conversation &)> chosen,
                                   QWidget *parent)
    : QWidget(parent)
    , m_l10n(l10n)
    , m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("conversation-pick"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto *title = newPbxText(l10n.filesSendInConversation(),
                             [](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    auto *titleRow = new QWidget(this);
    auto *titleLayout = new QVBoxLayout(titleRow);
    titleLayout->setContentsMargins(16, 8, 16, 0);
    titleLayout->addWidget(title);
    column->addWidget(titleRow);
    // A fixed slot lets the body be replaced without touching the title or its place in the
    // column.
    m_bodySlot = new QWidget(this);
    auto *slot = new QVBoxLayout(m_bodySlot);
    slot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodySlot, 1);
    // Selecting the conversations alone keeps the list apart from the other parts of the chat
    // state.
    container.select(
        this, chatControllerProvider, [](const ChatState &s) { return s.conversations; },
        [this](const QList<Conversation> &conversations) { showConversations(conversations); });
    showConversations(container.read(chatControllerProvider)->state().conversations);
}

void ConversationPick::showConversations(const QList<Conversation> &conversations)
{
    QLayout *slot = m_bodySlot->layout();
    // takeAt() hands over the layout item but not its widget, so both need their own removal. The
    // widget is hidden at once and deleted later, because a change may arrive while one of its
    // rows is still handling a press. A stretch has no widget and loses just its item.
    while (QLayoutItem *item = slot->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    // Cleared before the empty case returns, so that list() does not give out a list about to be
    // deleted.
    m_list = nullptr;
    if (conversations.isEmpty()) {
        auto *none = new Notice(m_l10n.filesNoConversations(), false, m_bodySlot);
        none->setObjectName(QStringLiteral("no-conversations"));
        none->setContentsMargins(16, 8, 16, 8);
        slot->addWidget(none);
        // The stretch takes up the free height and keeps the notice at the top.
        static_cast<QVBoxLayout *>(slot)->addStretch();
        return;
    }
    m_list = new PbxLazyList(m_bodySlot);
    // The parentheses matter: three conversations give {60, 60, 60}, whereas braces would make a
    // list of the two numbers. The conversations are captured by value, since rows may be built
    // after this call.
    m_list->setItems(std::vector<int>(size_t(conversations.size()), rowHeight),
                     [this, conversations](int index, QWidget *parent) -> QWidget * {
                         const Conversation c = conversations.at(index);
                         // The row's callback owns its copy of the conversation but reaches
                         // m_chosen through this, so a row must not outlive the picker.
                         return new ConversationPickRow(
                             c, [this, c] { m_chosen(c); }, parent);
                     });
    slot->addWidget(m_list);
}

} // namespace halvestra
