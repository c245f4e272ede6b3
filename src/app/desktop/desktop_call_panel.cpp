/*
 * Opens a dock panel as a card on a dimmed overlay that fills the window, and lets the caller's
 * coroutine wait until the panel is gone. The overlay is a child of the window, the card a child
 * of the overlay, and the panel content a child of the card, so deleting the overlay removes them
 * all. The close button, Escape and the picker's own callback end in the overlay's close(), which
 * only schedules deletion. The overlay's destructor then completes the shared Completion that
 * showDesktopCallPanel() awaits.
 */
#include "app/desktop/desktop_call_panel.h"

#include "app/desktop/desktop_keypad_panel.h"
#include "app/desktop/desktop_transfer_panel.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_state.h"
#include "l10n/app_localizations.h"
#include "runtime/async/completion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

QRect desktopCallPanelGeometry(QSize window, int contentHeight)
{
    // A 1000 x 700 window with 560 of content gives a height of 560, left 416 and top 124. At 800
    // x 400 the height is cut to 368, which leaves 16 px above and below, and left is 16. The
    // outer max keeps the height at 0 in a window lower than 32 px.
    const int height = std::max(0, std::min(contentHeight, window.height() - 32));
    const int left = window.width() >= 860 ? 416 : 16;
    return QRect(left, window.height() - 16 - height, 380, height);
}

namespace {

// The barrier over the whole window with the panel's card; closing it completes the panel.
class CallPanelOverlay : public QWidget
{
public:
    CallPanelOverlay(QWidget *window, std::shared_ptr<Completion> closed)
        : QWidget(window)
        , m_closed(std::move(closed))
    {
        setObjectName(QStringLiteral("desktop-call-panel"));
        setFocusPolicy(Qt::StrongFocus);
        // A child widget gets no event when its parent is resized, so the overlay watches the
        // window and follows it in eventFilter().
        window->installEventFilter(this);
    }
    // Completing here and not in close() also ends the wait when the window is destroyed with the
    // panel still open.
    ~CallPanelOverlay() override { m_closed->complete(); }

    void setCard(QWidget *card, int preferredHeight)
    {
        m_card = card;
        m_preferredHeight = preferredHeight;
        place();
    }

    void close()
    {
        // Hiding takes effect at once, while deletion waits for the event loop, because close()
        // can run inside an event handler of the overlay or of a button within it.
        hide();
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        // False lets the window go on to handle its own resize.
        return false;
    }
    void mousePressEvent(QMouseEvent *) override { close(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor scrim = Qt::black;
        scrim.setAlphaF(0.2f);
        painter.fillRect(rect(), scrim);
    }

private:
    void place()
    {
        const QWidget *window = parentWidget();
        setGeometry(window->rect());
        // The card is null until setCard() is called, and a resize before that moves only the
        // overlay.
        if (m_card)
            m_card->setGeometry(desktopCallPanelGeometry(window->size(), m_preferredHeight));
    }

    std::shared_ptr<Completion> m_closed;
    QPointer<QWidget> m_card;
    // Kept as the wanted height, not the fitted one, so a card squeezed by a small window grows
    // back when the window does.
    int m_preferredHeight = 0;
};

// A raised card with the title as a heading and a close button.
class PanelCard : public QWidget
{
public:
    PanelCard(const QString &title, const QString &closeLabel, std::function<void()> close,
              QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktop-call-panel-card"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 16, 20, 20);
        column->setSpacing(12);
        auto *header = new QHBoxLayout;
        auto *heading = new PbxText(title);
        heading->setObjectName(QStringLiteral("panel-title"));
        heading->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
        heading->setHeading(true);
        header->addWidget(heading, 1);
        auto *button = new DesktopIconButton(lucide::x, closeLabel, std::move(close));
        button->setObjectName(QStringLiteral("panel-close"));
        header->addWidget(button);
        column->addLayout(header);
    }
    void setContent(QWidget *content)
    {
        // The cast holds because the constructor installs a QVBoxLayout. The stretch of 1 gives
        // the content the height the header leaves over.
        static_cast<QVBoxLayout *>(layout())->addWidget(content, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PbxColors &colors = pbxColorsOf(this);
        QPainterPath path;
        // The half-pixel inset puts the one-pixel border on pixel centres and keeps it inside the
        // widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, colors.surface);
        painter.setPen(colors.border);
        painter.drawPath(path);
    }
};

} // namespace

QCoro::Task<void> showDesktopCallPanel(ProviderContainer &container, QWidget *context,
                                       DesktopDockPanel panel)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    auto closed = std::make_shared<Completion>();
    auto *overlay = new CallPanelOverlay(context->window(), closed);
    overlay->setAccessibleName(l10n.desktopDockClosePanel());
    // The callback may still be held when the overlay is gone, and the guarded pointer then turns
    // it into a no-op.
    const QPointer<CallPanelOverlay> at(overlay);
    const auto close = [at] {
        if (at)
            at->close();
    };
    QString title = l10n.desktopDockKeypad();
    if (panel == DesktopDockPanel::transfer)
        title = l10n.desktopTransferTitle();
    else if (panel == DesktopDockPanel::add)
        title = l10n.desktopAddTitle();
    auto *card = new PanelCard(title, l10n.desktopDockClosePanel(), close, overlay);
    // Transfer and add share one picker that differs only in its purpose. The picker also receives
    // the close callback, so it can end the panel itself; the keypad does not.
    if (panel == DesktopDockPanel::keypad)
        card->setContent(new DesktopKeypadPanel(container, card));
    else
        card->setContent(new DesktopTransferPanel(container,
                                                  panel == DesktopDockPanel::add
                                                      ? ConsultationPurpose::conference
                                                      : ConsultationPurpose::transfer,
                                                  close, card));
    // The keypad is as tall as its keys; the pickers take room for their lists.
    overlay->setCard(card, panel == DesktopDockPanel::keypad ? card->sizeHint().height() : 560);
    overlay->show();
    overlay->raise();
    // Without the focus, Escape would not reach the overlay's keyPressEvent().
    overlay->setFocus();
    auto waiting = waitFor(closed);
    // The wait ends from the overlay's destructor, so nothing after this line may use the overlay
    // or the card.
    co_await std::move(waiting);
}

} // namespace halvestra
