/*
 * Shows the chosen option in a painted, focusable field and opens an option list from it.
 * SelectField keeps no data of its own: it reads its text through one function and reports clicks
 * and keys through another, both bound to the PbxSelect around it. open() waits for the list in a
 * coroutine and passes a differing choice to the callback. The shown choice changes only through
 * setSelectedIndex().
 */
#include "design/pbx_select.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_options_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "runtime/async/unawaited.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

class SelectField : public QWidget
{
public:
    // Both functions are called without a null check, so they must be set before the field is
    // painted or used.
    std::function<QString()> shown;
    std::function<void()> activate;
    bool hovered = false;
    // True only when the focus arrived by keyboard, so a mouse click does not bring up the focus
    // ring.
    bool keyboardFocus = false;

    SelectField()
    {
        setFixedHeight(48);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PbxTheme &theme = pbxThemeOf(this);
        const PbxColors &c = theme.colors;
        const QRectF box = QRectF(rect());
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        painter.fillPath(shape, hovered ? c.muted : c.surface);
        const bool ring = hasFocus() && keyboardFocus;
        const qreal w = ring ? 2 : 1;
        painter.setPen(QPen(ring ? c.focus : c.outline, w));
        // A pen is centred on its path, so the path moves in by half the pen width to keep the
        // border inside the widget: the 2-wide ring is inset by 1 and has radius 11.
        painter.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), 12 - w / 2, 12 - w / 2);
        // Leaves room on the right for a gap of 8, the 18-wide icon and 14 of padding; a field 200
        // wide has 146 for text.
        paintPbxLine(painter, QRectF(14, 0, width() - 14 - 14 - 18 - 8, height()), shown(),
                     theme.text.bodyMedium.withColor(c.text));
        paintPbxIcon(painter, QRectF(width() - 14 - 18, (height() - 18) / 2.0, 18, 18),
                     lucide::chevronsUpDown, 18, c.textMuted);
    }
    void enterEvent(QEnterEvent *) override
    {
        hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        hovered = false;
        update();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        keyboardFocus = isKeyboardFocusReason(event->reason());
        update();
    }
    void focusOutEvent(QFocusEvent *) override
    {
        keyboardFocus = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Dragging off the field before releasing cancels the click.
        if (rect().contains(event->position().toPoint()))
            activate();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // A held key sends repeats; skipping them makes one press activate once.
        if (!event->isAutoRepeat() &&
            (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space)) {
            activate();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

PbxSelect::PbxSelect(const QString &label, QList<PbxOptionView> options, int selectedIndex,
                     std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_options(std::move(options))
    , m_selected(selectedIndex)
    , m_onChanged(std::move(onChanged))
{
    auto *field = new SelectField;
    field->shown = [this] { return shownText(); };
    field->activate = [this] { open(); };
    m_field = field;
    auto *labeled = new PbxLabeled(label, field, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(labeled);
    setPbxAccessibleRole(field, PbxAccessibleRole::button);
    field->setAccessibleName(label + QStringLiteral(": ") + shownText());
}

QString PbxSelect::shownText() const
{
    // An index outside the list, such as -1, shows as empty text.
    return m_selected >= 0 && m_selected < m_options.size() ? m_options[m_selected].label
                                                            : QString();
}

void PbxSelect::setSelectedIndex(int index)
{
    m_selected = index;
    // The accessible name contains the chosen value, so it has to be rebuilt with each change of
    // index.
    m_field->setAccessibleName(m_label + QStringLiteral(": ") + shownText());
    m_field->update();
}

void PbxSelect::open()
{
    // Blocks a second list while the first is still awaited.
    if (m_open)
        return;
    m_open = true;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures live in the lambda object, which is gone once open() returns.
    auto run = [](QPointer<PbxSelect> self) -> QCoro::Task<void> {
        PbxOptionsExtras extras;
        extras.anchor = self->m_field;
        const int before = self->m_selected;
        const std::optional<int> chosen = co_await showPbxOptionsAt(self->m_field, self->m_options,
                                                                    before, self->m_label, extras);
        // The widget can be destroyed while the list is open; the QPointer is then null and no
        // member may be touched.
        if (!self)
            co_return;
        // Reset before the callback, so that the callback itself can open the list again.
        self->m_open = false;
        // Only a different choice is a change.
        if (chosen && *chosen != self->m_selected && self->m_onChanged)
            self->m_onChanged(*chosen);
    };
    unawaited(run(QPointer<PbxSelect>(this)), ignoreTaskError);
}

} // namespace halvestra
