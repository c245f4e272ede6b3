/*
 * Shows a list of options and completes with the chosen index or nothing. When desktopChoices()
 * holds, the whole call is handed to the option menu; otherwise a sheet is built from top to
 * bottom: grabber, title, option rows, footnote and close button. A tapped row closes the route
 * with its index, and the coroutine waiting on the route then resumes and turns the result into
 * the answer.
 */
#include "design/pbx_options_dialog.h"

#include "design/pbx_dialog_parts.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_menu.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

using namespace dialog_parts;

namespace {

// A row of the phone option sheet.
class OptionSheetRow : public QWidget
{
public:
    OptionSheetRow(const PbxOptionView &option, bool selected, int minHeight,
                   std::function<void()> onTap)
        : m_option(option)
        , m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("pbx-option-row"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(pbxRowName(option.label, option.detail));
        setPbxAccessibleRole(this, PbxAccessibleRole::button);
        setPbxAccessibleSelected(this, selected);
        if (option.leading) {
            m_leading = option.leading(this);
            // The leading function may ignore the parent it is given; the row takes the view over
            // either way, so the view moves and dies with the row.
            if (m_leading && m_leading->parent() != this)
                m_leading->setParent(this);
        }
        const int content = 22 + (option.detail.isEmpty() ? 0 : 18);
        // With a minimum of 52, a plain row stays at 52 since 22 + 20 is 42; a detail makes 40 +
        // 20 = 60, and a leading view 48 high asks for 68.
        int h = std::max(minHeight, content + 20);
        if (m_leading)
            h = std::max(h, m_leading->sizeHint().height() + 20);
        setFixedHeight(h);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_leading) {
            const QSize s = m_leading->sizeHint();
            m_leading->setGeometry(20, (height() - s.height()) / 2, s.width(), s.height());
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PbxTheme &theme = pbxThemeOf(this);
        const PbxColors &c = theme.colors;
        if (m_selected)
            painter.fillRect(rect(), c.primarySoft);
        qreal x = 20;
        if (m_leading)
            x += m_leading->sizeHint().width() + 14;
        // Only the selected row gives up 28 for the check: at width 400 its text ends at 352, that
        // of the others at 380.
        const qreal right = width() - 20 - (m_selected ? 20 + 8 : 0);
        const bool detail = !m_option.detail.isEmpty();
        const qreal top = (height() - (22 + (detail ? 18 : 0))) / 2.0;
        paintPbxLine(painter, QRectF(x, top, right - x, 22), m_option.label,
                     theme.text.bodyLarge.withLineHeight(22)
                         .withWeight(m_selected ? 600 : 500)
                         .withColor(m_selected ? c.onPrimarySoft : c.text));
        if (detail)
            paintPbxLine(painter, QRectF(x, top + 22, right - x, 18), m_option.detail,
                         theme.text.bodySmall.resized(13, 18).withColor(m_selected ? c.onPrimarySoft
                                                                                   : c.textMuted));
        if (m_selected)
            paintPbxIcon(painter, QRectF(width() - 20 - 20, (height() - 20) / 2.0, 20, 20),
                         lucide::check, 20, c.primary);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row cancels the tap, and an empty callback is allowed.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    PbxOptionView m_option;
    bool m_selected;
    std::function<void()> m_onTap;
    QWidget *m_leading = nullptr;
};

} // namespace

// Strings, options and extras are taken by value, so the coroutine's own copies last while it is
// suspended.
QCoro::Task<std::optional<int>> showPbxOptionsAt(QWidget *context, QList<PbxOptionView> options,
                                                 int selectedIndex, QString title,
                                                 PbxOptionsExtras extras)
{
    // The menu takes no subtitle or close label, so those extras matter only to the sheet.
    if (desktopChoices())
        co_return co_await showPbxMenuAt(extras.anchor ? extras.anchor : context, title, options,
                                         selectedIndex, extras.footnote, extras.footnoteIcon);
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setSpacing(0);
    v->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
    v->addSpacing(12);
    auto *head = new QVBoxLayout;
    head->setContentsMargins(20, 4, 20, 8);
    head->setSpacing(0);
    head->addWidget(text(
        title, [](const PbxTheme &t) { return t.text.titleMedium.resized(20, 26); }, true));
    if (!extras.subtitle.isEmpty()) {
        head->addSpacing(2);
        head->addWidget(text(extras.subtitle, [](const PbxTheme &t) {
            return t.text.bodyMedium.withColor(t.colors.textMuted);
        }));
    }
    v->addLayout(head);
    const bool anyDetail = std::any_of(options.begin(), options.end(),
                                       [](const PbxOptionView &o) { return !o.detail.isEmpty(); });
    // The rows are built before the route exists, so they share this holder, which is filled in
    // once the sheet is open. The QPointer goes null when the route is destroyed, which makes a
    // late tap do nothing.
    auto routeRef = std::make_shared<QPointer<PbxOverlayRoute>>();
    for (int i = 0; i < options.size(); ++i) {
        // Judged per row for a leading view but over the whole list for a detail: one detail
        // anywhere raises the minimum of plain rows from 52 to 56.
        const int minHeight = options[i].leading ? 64 : anyDetail ? 56 : 52;
        v->addWidget(new OptionSheetRow(options[i], i == selectedIndex, minHeight, [routeRef, i] {
            // The index travels as an int inside std::any until pbxChosenIndex reads the result
            // below.
            if (*routeRef)
                (*routeRef)->close(i);
        }));
    }
    if (!extras.footnote.isEmpty()) {
        // This layout has no parent widget yet; Qt gives its widgets to column when v takes the
        // layout in.
        auto *foot = new QVBoxLayout;
        foot->setContentsMargins(20, 8, 20, 0);
        foot->setSpacing(0);
        foot->addWidget(new EdgeLine(0));
        foot->addSpacing(14);
        auto *note = text(extras.footnote,
                          [](const PbxTheme &t) { return t.text.bodySmall.resized(13, 19); });
        if (extras.footnoteIcon)
            foot->addLayout(glyphRow(extras.footnoteIcon, 16, 1, 10, note));
        else
            foot->addWidget(note);
        v->addLayout(foot);
    }
    // Stays null without a label. No click is connected here; the button is handed to
    // openChoiceSheet.
    PbxButton *close = nullptr;
    if (!extras.closeLabel.isEmpty()) {
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(20, 16, 20, 0);
        close = new PbxButton(PbxButtonKind::outlined, extras.closeLabel);
        close->setMinimumHeightOverride(52);
        close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        holder->addWidget(close);
        v->addLayout(holder);
    }
    DialogRoute *route = openChoiceSheet(context, column, false, close);
    *routeRef = route;
    const std::optional<std::any> result = co_await route->result();
    // Nothing after the wait touches the route, which may already be destroyed when the coroutine
    // resumes.
    co_return pbxChosenIndex(result);
}

} // namespace halvestra
