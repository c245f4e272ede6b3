/*
 * Paints the active language code with a chevron and turns a click or key press into a choice
 * between two languages. Size, painting and accessible name each ask for the code afresh, so no
 * stored copy can go stale. Both kinds of input end in open(), whose coroutine shows the options
 * and passes the pick to the controller, while a flag keeps a second list from opening over the
 * first.
 */
#include "design/language_menu.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_options_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

PbxTextStyle codeStyle(const PbxTheme &theme)
{
    return theme.text.labelLarge;
}

} // namespace

LanguageMenu::LanguageMenu(LocaleController *controller, bool onBrand, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onBrand(onBrand)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString LanguageMenu::languageCode() const
{
    try {
        return AppLocalizations::of(this).localeName();
    } catch (const std::logic_error &) {
        // Outside a localisation scope (a tool without the root view): the system language.
        return QStringLiteral("pl");
    }
}

// The label is looked up by code, in the language it names, so this does not need a localisation
// scope. It is set only when it differs, because this runs on every paint.
void LanguageMenu::syncAccessibleName()
{
    const QString code = languageCode();
    const QString name = lookupAppLocalizations(code).languageMenuLabel(code);
    if (accessibleName() != name)
        setAccessibleName(name);
}

bool LanguageMenu::event(QEvent *event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show || event->type() == QEvent::DynamicPropertyChange)
        syncAccessibleName();
    return QWidget::event(event);
}

QSize LanguageMenu::sizeHint() const
{
    const qreal text = pbxTextWidth(languageCode().toUpper(), codeStyle(pbxThemeOf(this)));
    // Padding, code, gap, chevron, padding: a code 20.4 wide gives 12 + 20.4 + 6 + 16 + 12 = 66.4,
    // rounded up to 67 so that nothing is cut.
    const int width = int(std::ceil(12 + text + 6 + 16 + 12));
    return QSize(std::max(44, width), 44);
}

void LanguageMenu::paintEvent(QPaintEvent *)
{
    syncAccessibleName();
    QPainter painter(this);
    const PbxTheme &theme = pbxThemeOf(this);
    const QColor color = m_onBrand ? theme.colors.onBrand : theme.colors.text;
    const QString code = languageCode().toUpper();
    const PbxTextStyle style = codeStyle(theme).withColor(color);
    const qreal text = pbxTextWidth(code, style);
    // Code, gap and chevron are centred as one group: at width 67 and text 20.4 they start at (67
    // - 42.4) / 2 = 12.3.
    qreal x = (width() - (text + 6 + 16)) / 2;
    paintPbxLine(painter, QRectF(x, 0, text + 1, height()), code, style);
    x += text + 6;
    paintPbxIcon(painter, QRectF(x, (height() - 16) / 2.0, 16, 16), lucide::chevronDown, 16, color);
}

void LanguageMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the widget before the release opens nothing.
    if (rect().contains(event->position().toPoint()))
        open();
}

void LanguageMenu::keyPressEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space)) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LanguageMenu::open()
{
    if (m_open)
        return;
    m_open = true;
    // The lambda captures nothing and takes the widget as a parameter: the coroutine goes on after
    // open() has returned and the lambda is gone, but parameters are kept in the coroutine's own
    // frame.
    auto run = [](QPointer<LanguageMenu> self) -> QCoro::Task<void> {
        const QString current = self->languageCode();
        const AppLocalizations &l10n = lookupAppLocalizations(current);
        // The languages' own names, not translated; no "system" entry.
        const QList<PbxOptionView> options{{l10n.languageNamePolish()},
                                           {l10n.languageNameEnglish()}};
        // Same order as the options above, since the chosen row index picks the code here.
        const QStringList codes{QStringLiteral("pl"), QStringLiteral("en")};
        PbxOptionsExtras extras;
        extras.anchor = self;
        const std::optional<int> chosen = co_await showPbxOptionsAt(
            self, options, int(codes.indexOf(current)), l10n.languageMenuTitle(), extras);
        // The widget may have been destroyed while the list was open.
        if (!self)
            co_return;
        // Cleared before the result is looked at, so the list can be opened again after a
        // dismissal too.
        self->m_open = false;
        if (!chosen || !self->m_controller)
            co_return;
        // Chosen again even when it is the active language: the choice is written once more.
        co_await self->m_controller->select(codes.at(*chosen));
    };
    // A failed write leaves the language switched for this run; nothing else changes here.
    unawaited(run(QPointer<LanguageMenu>(this)), ignoreTaskError);
}

} // namespace halvestra
