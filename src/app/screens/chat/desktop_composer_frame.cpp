/*
 * Lays out the desktop message composer: a caller's widget on top, then an outlined box with
 * attach, the text field, record and send, then an optional extra row. The frame filters the
 * field's events, so Enter sends and Escape cancels an edit before the field sees the key. The
 * send button and Enter pass the same check, m_canSend and a set m_onSend. Handlers are stored and
 * looked up at the moment of use, so the owner can replace them at any time. Thread and
 * conversation composers differ in margins, sizes, the top border and the key hint.
 */
#include "app/screens/chat/desktop_composer_frame.h"

#include "app/screens/chat/composer_field.h"
#include "design/desktop_chrome.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The filled send button: primary while it can send, muted while it cannot.
class SendButton : public QAbstractButton
{
public:
    SendButton(int iconSize, const QString &tooltip, QWidget *parent)
        : QAbstractButton(parent)
        , m_iconSize(iconSize)
    {
        setObjectName(QStringLiteral("composer-send"));
        setFixedSize(DesktopIconButton::side, DesktopIconButton::side);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxColors &c = pbxColorsOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = desktopControlRadius(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, isEnabled() ? c.primary : c.muted);
        // A 2 px pen is centred on its path, so the inset of 1 keeps the ring inside the widget.
        // The painter has no brush set, so the fill below stays as it is.
        if (hasFocus()) {
            painter.setPen(QPen(c.focus, 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
        }
        paintPbxIcon(painter, QRectF(rect()), lucide::arrowUp, m_iconSize,
                     isEnabled() ? c.onPrimary : c.textMuted);
    }

private:
    int m_iconSize;
};

// The box around the field and its buttons; its outline shows whether the field has the keys.
class FieldBox : public QWidget
{
public:
    FieldBox(bool isThread, ComposerField *field, QWidget *parent)
        : QWidget(parent)
        , m_isThread(isThread)
        , m_field(field)
    {
        setObjectName(QStringLiteral("composer-frame-box"));
        // The box never takes focus itself. It reads the field's focus while painting and relies
        // on the frame's event filter to repaint it when that changes.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxColors &c = pbxColorsOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = m_isThread ? 14 : 16;
        const bool focused = m_field->hasFocus();
        const qreal pen = focused ? 2 : 1;
        // Insetting by half the pen keeps the outer edge of the outline on the widget's edge in
        // both states: 1 px for the focused pen of 2, 0.5 px for the pen of 1.
        const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        painter.setPen(QPen(focused ? c.focus : c.outline, pen));
        painter.setBrush(c.surface);
        painter.drawRoundedRect(box, radius, radius);
    }

private:
    bool m_isThread;
    ComposerField *m_field;
};

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Without modifiers; the keypad's own flag does not count as one.
bool plain(const QKeyEvent *event)
{
    // Keypad Enter arrives with KeypadModifier, which is masked off, so it counts as plain;
    // Shift+Enter keeps ShiftModifier and does not.
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

DesktopComposerFrame::DesktopComposerFrame(bool isThread, ComposerField *field, QWidget *above,
                                           QWidget *alsoToConversation, QWidget *parent)
    : QWidget(parent)
    , m_isThread(isThread)
    , m_field(field)
{
    setObjectName(QStringLiteral("desktop-composer-frame"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(isThread ? 16 : 24, 12, isThread ? 16 : 24, 20);
    column->setSpacing(0);
    // Added without a check, so this widget is required, whereas alsoToConversation may be null.
    column->addWidget(above);

    m_box = new FieldBox(isThread, field, this);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(isThread ? 12 : 6, 6, 6, 6);
    row->setSpacing(0);
    // The lambda calls m_onAttach unchecked; setOnAttach shows the button only while a handler is
    // set. The record button works the same way.
    m_attach = new DesktopIconButton(
        lucide::paperclip, l10n.composerAttach(), [this] { m_onAttach(); }, 18, m_box);
    m_attach->setObjectName(QStringLiteral("composer-attach"));
    m_attach->setForeground([](const PbxTheme &theme) { return theme.colors.textMuted; });
    row->addWidget(m_attach, 0, Qt::AlignBottom);
    row->addSpacing(8);
    // From here the box owns the field and deletes it along with its other children.
    field->setParent(m_box);
    // The field takes all the spare width. Bottom alignment keeps the buttons level with its lower
    // edge when it grows taller than they are.
    row->addWidget(field, 1, Qt::AlignBottom);
    row->addSpacing(8);
    m_record = new DesktopIconButton(
        lucide::mic, l10n.composerRecord(), [this] { m_onRecord(); }, 18, m_box);
    m_record->setObjectName(QStringLiteral("composer-record"));
    m_record->setForeground([](const PbxTheme &theme) { return theme.colors.textMuted; });
    row->addWidget(m_record, 0, Qt::AlignBottom);
    row->addSpacing(8);
    auto *send = new SendButton(isThread ? 16 : 18, l10n.composerSend(), m_box);
    connect(send, &QAbstractButton::clicked, this, [this] {
        if (m_canSend && m_onSend)
            m_onSend();
    });
    m_send = send;
    row->addWidget(send, 0, Qt::AlignBottom);
    column->addWidget(m_box);

    // A given widget takes the place of the key hint. Without one, only a conversation composer
    // gets the hint, and a thread composer ends at the box.
    if (alsoToConversation) {
        column->addSpacing(8);
        column->addWidget(alsoToConversation);
    } else if (!isThread) {
        column->addSpacing(6);
        m_keyHint = newPbxText(l10n.composerKeyHint(), [](const PbxTheme &theme) {
            return theme.text.bodySmall.resized(11, 16).withColor(theme.colors.textMuted);
        });
        m_keyHint->setObjectName(QStringLiteral("composer-key-hint"));
        m_keyHint->setContentsMargins(4, 0, 4, 0);
        column->addWidget(m_keyHint);
    }

    // These calls come last because the filter and the setters use the box and buttons built
    // above. The frame starts with attach and record hidden and send disabled until the owner sets
    // them.
    field->installEventFilter(this);
    setOnAttach({});
    setOnRecord({});
    setCanSend(false);
}

void DesktopComposerFrame::setHint(const QString &hint)
{
    m_field->setPlaceholderText(hint);
}

void DesktopComposerFrame::setCanSend(bool canSend)
{
    // Kept as a flag as well as on the button, because Enter in the field does not go through the
    // button.
    m_canSend = canSend;
    m_send->setEnabled(canSend);
}

void DesktopComposerFrame::setOnCancelEdit(std::function<void()> onCancelEdit)
{
    // A set handler is what marks an edit as open; with an empty one, Escape passes through to the
    // field and the page.
    m_onCancelEdit = std::move(onCancelEdit);
}

void DesktopComposerFrame::setOnAttach(std::function<void()> onAttach)
{
    // Tested before the move, since a moved-from function has no dependable value.
    m_attach->setVisible(bool(onAttach));
    m_onAttach = std::move(onAttach);
}

void DesktopComposerFrame::setOnRecord(std::function<void()> onRecord)
{
    m_record->setVisible(bool(onRecord));
    m_onRecord = std::move(onRecord);
}

bool DesktopComposerFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Only schedules a repaint of the outline; the focus event itself still goes on to the
        // field.
        m_box->update();
        break;
    case QEvent::ShortcutOverride: {
        // An edit's Escape belongs to the field before any shortcut of the page.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver Escape as an ordinary key press instead of
        // firing a shortcut. The KeyPress case below then cancels the edit.
        if (key->key() == Qt::Key_Escape && plain(key) && m_onCancelEdit) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Plain Enter is consumed even when nothing can be sent, so it never reaches the field.
        // Enter with a modifier such as Shift is passed on to it.
        if (isEnter(key->key()) && plain(key)) {
            if (m_canSend && m_onSend)
                m_onSend();
            return true;
        }
        if (key->key() == Qt::Key_Escape && plain(key) && m_onCancelEdit) {
            m_onCancelEdit();
            return true;
        }
        break;
    }
    default:
        break;
    }
    // The base filter returns false, so everything not consumed above reaches the field as usual.
    return QWidget::eventFilter(watched, event);
}

void DesktopComposerFrame::paintEvent(QPaintEvent *)
{
    if (!m_isThread)
        return;
    QPainter painter(this);
    // The border runs across the full width, over the layout's side margins, and sits inside the
    // 12 px top margin.
    painter.fillRect(QRect(0, 0, width(), 1), pbxColorsOf(this).border);
}

} // namespace halvestra
