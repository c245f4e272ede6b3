/*
 * Shows a pressed bubble's actions in a popover laid over the bubble itself, and waits for the
 * choice. showMessagePopover stacks an optional header card, a picture of the bubble, the action
 * card and a note in one column, which an overlay route then places. The layout moves the column
 * up by the header's height so that the picture covers the real bubble, unless the screen edges
 * force it elsewhere. A picked row closes the route with its index in the caller's list, and a
 * picture of the route fades out after it.
 */
#include "app/screens/chat/message_popover.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_dialog_parts.h"
#include "design/pbx_motion.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_shadows.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>

namespace halvestra {

namespace {

constexpr int headerCardWidth = 252;
constexpr int headerCardHeight = 56;
// Together with the header card's height this makes up the header offset, 56 + 8 = 64.
constexpr int headerGap = 8;
constexpr int actionCardWidth = 240;
constexpr int noteWidth = 260;
constexpr int cardRadius = 16;
constexpr auto fadeTime = std::chrono::milliseconds(150);

// Made without a parent; the column's layout takes it over when it is added. Clipping keeps the
// rows inside the rounded corners.
PbxBox *card()
{
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, cardRadius);
    box->setObjectName(QStringLiteral("popover-card"));
    box->setClipsChildren(true);
    return box;
}

// The bubble alone, without the page behind its rounded corners.
QPixmap photograph(QWidget *view)
{
    // The pixmap is sized in device pixels: a view of 100 by 40 at a ratio of 2 needs 200 by 80.
    // Setting the ratio before rendering lets the view paint in its usual coordinates.
    const qreal dpr = view->devicePixelRatioF();
    QPixmap image(view->size() * dpr);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // With only DrawChildren set the window background is left out, so the corners stay
    // transparent.
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The bubble as it looked when pressed, its top part only when it is taller than the limit.
class PreviewImage : public QWidget
{
public:
    PreviewImage(QPixmap image, int width, int maxHeight)
        : m_image(std::move(image))
    {
        setObjectName(QStringLiteral("popover-preview"));
        setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
        const qreal dpr = m_image.devicePixelRatio();
        // Back from device pixels to widget units: 80 pixels at a ratio of 2 are 40 high. A null
        // picture gives height 0.
        const int natural = m_image.isNull() ? 0 : int(m_image.height() / dpr);
        setFixedSize(width, std::max(0, std::min(natural, maxHeight)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const qreal dpr = m_image.devicePixelRatio();
        // The source rectangle counts in device pixels. A picture 600 high at a ratio of 2 under a
        // limit of 320 draws its first 640 of 1200 pixel rows, which is the top part at its normal
        // scale.
        painter.drawPixmap(QPoint(0, 0), m_image,
                           QRect(0, 0, int(width() * dpr), int(height() * dpr)));
    }

private:
    QPixmap m_image;
};

// The popover's column; it draws the cards' shadows beneath them.
class PopoverColumn : public QWidget
{
public:
    // The column does not own the box through this list. The box must also be a direct child,
    // since its geometry is used as column coordinates when the shadow is painted.
    void addCard(PbxBox *box) { m_cards.append(box); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PbxTheme &theme = pbxThemeOf(this);
        for (const PbxBox *box : m_cards)
            paintPbxShadows(painter, QRectF(box->geometry()), cardRadius, theme.shadows.raised);
    }

private:
    QList<PbxBox *> m_cards;
};

// The closed popover's last picture, fading out over the page; it takes no input.
void fadeOut(const QPixmap &picture, QWidget *window, QRect where)
{
    // The picture is as large as the area it covers, so the preview's height limit cuts nothing
    // off.
    auto *ghost = new PreviewImage(picture, where.width(), where.height());
    ghost->setObjectName(QStringLiteral("message-popover-leaving"));
    ghost->setParent(window);
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setGeometry(where);
    auto *fade = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(fade);
    // Effect and animation both belong to the ghost, so they go with it, whether the fade ends or
    // the window is destroyed first.
    auto *out = new QPropertyAnimation(fade, "opacity", ghost);
    out->setDuration(int(fadeTime.count()));
    out->setEasingCurve(pbxStandardEasing());
    out->setStartValue(1.0);
    out->setEndValue(0.0);
    QObject::connect(out, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
    // A child added to a window already on screen stays hidden until shown; raising it then puts
    // it above its siblings.
    ghost->show();
    ghost->raise();
    out->start(QAbstractAnimation::DeleteWhenStopped);
}

class MessagePopoverRoute : public PbxOverlayRoute
{
public:
    MessagePopoverRoute(QWidget *layer, QRect anchor, bool alignEnd, int headerOffset)
        : PbxOverlayRoute(layer)
        , m_anchor(anchor)
        , m_alignEnd(alignEnd)
        , m_headerOffset(headerOffset)
    {
        setObjectName(QStringLiteral("message-popover"));
        setBarrier([](const PbxTheme &t) { return t.colors.scrim; });
    }

protected:
    void placeContent() override
    {
        QWidget *c = content();
        if (!c)
            return;
        // This window has no safe area and no on-screen keyboard of its own.
        const PopoverFrame frame{QRect(mapFromGlobal(m_anchor.topLeft()), m_anchor.size()),
                                 m_alignEnd, m_headerOffset, popoverInsets(QMargins(), 0)};
        c->setGeometry(popoverLayout(size(), c->sizeHint(), frame));
    }

private:
    // Kept in global coordinates and mapped at each placing, so it stays right if the route's own
    // position changes.
    QRect m_anchor;
    bool m_alignEnd;
    int m_headerOffset;
};

} // namespace

// The larger of the two bottoms counts, not their sum, as the keyboard covers the safe area: 34
// and 300 give 300, 34 and 0 give 34.
QMargins popoverInsets(QMargins safeArea, int keyboardHeight)
{
    safeArea.setBottom(std::max(safeArea.bottom(), keyboardHeight));
    return safeArea;
}

// Example: screen 400 by 800 without insets, content 260 by 300, anchor at 200, 500 and 180 wide,
// end aligned, header offset 64. The left is 200 + 180 - 260 = 120, within 16 to 124, and the top
// is 500 - 64 = 436, within 8 to 492. With the anchor at 700 the top would be 636 and is held at
// 492.
QRect popoverLayout(QSize screen, QSize content, const PopoverFrame &frame)
{
    const QMargins &insets = frame.insets;
    // Leaves a margin of 16 at each side; the height below leaves 8 at the top and bottom inside
    // the insets.
    const int maxWidth = std::max(0, screen.width() - 32);
    const int maxHeight = std::max(0, screen.height() - insets.top() - insets.bottom() - 16);
    const QSize size(std::min(content.width(), maxWidth), std::min(content.height(), maxHeight));
    const int preferredLeft =
        frame.alignEnd ? frame.anchor.x() + frame.anchor.width() - size.width() : frame.anchor.x();
    // The lower bound wins when the content is wider or taller than the room.
    const int left =
        std::max(16, std::min(preferredLeft, std::max(16, screen.width() - 16 - size.width())));
    const int minTop = insets.top() + 8;
    const int maxTop = std::max(minTop, screen.height() - insets.bottom() - 8 - size.height());
    // Raised by the header's share of the column, so that the preview and not the header starts at
    // the bubble's top.
    const int top = std::max(minTop, std::min(frame.anchor.y() - frame.headerOffset, maxTop));
    return QRect(QPoint(left, top), size);
}

QCoro::Task<PbxActionsResult> showMessagePopover(QWidget *context, MessagePopoverContent content)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    const AppLocalizations &l10n = AppLocalizations::of(context);
    const int headerOffset = content.header ? headerCardHeight + headerGap : 0;
    auto *route = new MessagePopoverRoute(layer, content.anchor, content.mine, headerOffset);
    // The route hangs under the overlay layer and not under `context`, so theme and texts are
    // handed over before any content is built.
    setPbxTheme(route, pbxThemeOf(context));
    setLocalizationScope(route, l10n);
    // Shared by the callbacks of header and rows; it turns null when the route is destroyed, so a
    // late click finds nothing to close.
    auto routeRef = std::make_shared<QPointer<PbxOverlayRoute>>(route);

    auto *column = new PopoverColumn;
    column->setAccessibleName(l10n.chatShowActions());
    setPbxAccessibleRole(column, PbxAccessibleRole::group);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    // Gaps are added with the part they belong to, so a missing header, action card or note leaves
    // no empty space.
    v->setSpacing(0);
    const Qt::Alignment side = content.mine ? Qt::AlignRight : Qt::AlignLeft;
    if (content.header) {
        PbxBox *box = card();
        box->setFixedSize(headerCardWidth, headerCardHeight);
        auto *centred = new QVBoxLayout(box);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addWidget(content.header(pbxHeaderCloser(routeRef)), 0, Qt::AlignCenter);
        column->addCard(box);
        v->addWidget(box, 0, side);
        // This gap and the fixed card height have to match `headerOffset`, or the preview would no
        // longer lie on the bubble.
        v->addSpacing(headerGap);
    }
    // Taken once while opening, so the preview no longer needs the bubble afterwards. Without a
    // preview the null picture takes up no height.
    const QPixmap image = content.preview ? photograph(content.preview) : QPixmap();
    // At most two fifths of the layer's height, 320 of 800, which leaves room for the actions
    // below a long message.
    v->addWidget(new PreviewImage(image, content.anchor.width(), layer->height() * 2 / 5), 0, side);
    if (!content.actions.isEmpty()) {
        v->addSpacing(10);
        PbxBox *box = card();
        box->setFixedWidth(actionCardWidth);
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // Indices are sorted into groups, not the actions themselves, so each row still closes
        // with its place in the caller's list. If the second of three actions is destructive the
        // rows read 0, 2, 1, and a click on the last returns 1.
        QList<int> ordinary;
        QList<int> destructive;
        for (int i = 0; i < content.actions.size(); ++i)
            (content.actions[i].destructive ? destructive : ordinary).append(i);
        const auto addRows = [&](const QList<int> &group) {
            for (int i : group) {
                // The popover leaves the detail to the action dialog.
                PbxActionView shown = content.actions[i];
                shown.detail.clear();
                rows->addWidget(new dialog_parts::ActionRow(shown, true, [routeRef, i] {
                    // A second click after the route has closed is ignored, so the first choice
                    // stands.
                    if (*routeRef && !(*routeRef)->isClosed())
                        (*routeRef)->close(i);
                }));
            }
        };
        addRows(ordinary);
        // The dividing line is drawn only between two groups that both have rows.
        if (!ordinary.isEmpty() && !destructive.isEmpty())
            rows->addWidget(new dialog_parts::EdgeLine(0));
        addRows(destructive);
        column->addCard(box);
        v->addWidget(box, 0, side);
    }
    if (content.note) {
        v->addSpacing(8);
        auto *note = new PbxText(*content.note);
        note->setObjectName(QStringLiteral("popover-note"));
        note->setStyleFn([](const PbxTheme &t) {
            return t.text.bodySmall.resized(13, 18).withColor(t.colors.text);
        });
        note->setMaximumWidth(noteWidth);
        note->setAlignment(content.mine ? Qt::AlignRight : Qt::AlignLeft);
        v->addWidget(note, 0, side);
    }
    route->setContent(column);
    layer->adopt(route);

    // The scrim and the column come in together.
    auto *fade = new QGraphicsOpacityEffect(route);
    route->setGraphicsEffect(fade);
    auto *fadeIn = new QPropertyAnimation(fade, "opacity", route);
    fadeIn->setDuration(int(fadeTime.count()));
    fadeIn->setEasingCurve(pbxStandardEasing());
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    // Runs when the fade is complete; setting null deletes the effect, and the route is then
    // painted directly.
    QObject::connect(fadeIn, &QAbstractAnimation::finished, route,
                     [route] { route->setGraphicsEffect(nullptr); });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    // Moves keyboard input from the page to the popover.
    route->setFocus(Qt::OtherFocusReason);

    // The route leaves the screen at once when it closes; its picture fades in its place.
    QPointer<QWidget> window(layer->parentWidget());
    // With the window as the connection's context, nothing is called once the window is gone. The
    // picture and geometry are taken in the closed signal, while the route still exists.
    QObject::connect(route, &PbxOverlayRoute::closed, window,
                     [route, window] { fadeOut(route->grab(), window, route->geometry()); });
    // Nothing after this wait touches `context` or the widgets built above, so they may be gone by
    // the time the result arrives.
    const std::optional<std::any> result = co_await route->result();
    co_return pbxActionsResult(result);
}

} // namespace halvestra
