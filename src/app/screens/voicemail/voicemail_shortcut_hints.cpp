/*
 * Builds a strip of key hints and lays them out by hand, left to right, starting a new line when
 * the width runs out. One routine, place(), does both the measuring and the moving, so the height
 * reported to the parent layout matches what a resize then sets. The hint boxes are made once in
 * the constructor, and their accessible names double as the texts that hints() gives back.
 */
#include "app/screens/voicemail/voicemail_shortcut_hints.h"

#include "design/desktop_key_cap.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kSidePadding = 16;
constexpr int kTopPadding = 12;
constexpr int kHintGap = 16;
constexpr int kLineGap = 6;

QWidget *hint(const QString &key, const QString &description, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new DesktopKeyCap(key, box), 0, Qt::AlignVCenter);
    auto *text = new PbxText(description, box);
    text->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    row->addWidget(text, 0, Qt::AlignVCenter);
    // hints() reads this name back, so changing its form changes that list too.
    box->setAccessibleName(key + u' ' + description);
    return box;
}

} // namespace

VoicemailShortcutHints::VoicemailShortcutHints(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voicemail-shortcut-hints"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    m_hints = {hint(l10n.desktopVoicemailKeySpace(), l10n.desktopVoicemailHintPlay(), this),
               hint(l10n.desktopVoicemailKeyU(), l10n.desktopVoicemailHintNotHeard(), this),
               hint(l10n.desktopVoicemailKeyDelete(), l10n.desktopVoicemailHintDelete(), this),
               hint(l10n.desktopVoicemailKeyArrows(), l10n.desktopVoicemailHintSeek(), this)};
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QStringList VoicemailShortcutHints::hints() const
{
    QStringList names;
    for (const QWidget *box : m_hints)
        names << box->accessibleName();
    return names;
}

int VoicemailShortcutHints::place(int width, bool move) const
{
    const int right = width - kSidePadding;
    int x = kSidePadding;
    int y = kTopPadding;
    int lineHeight = 0;
    for (QWidget *box : m_hints) {
        const QSize size = box->sizeHint();
        // A hint at the start of a line is not wrapped, so one wider than the strip leaves no
        // empty line above it. Width 320 gives right = 304: hints 100 wide land at x 16 and 132,
        // and the third, at 248, would end at 348 and wraps.
        if (x > kSidePadding && x + size.width() > right) {
            x = kSidePadding;
            y += lineHeight + kLineGap;
            lineHeight = 0;
        }
        if (move)
            box->setGeometry(x, y, size.width(), size.height());
        x += size.width() + kHintGap;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight + kTopPadding;
}

QSize VoicemailShortcutHints::sizeHint() const
{
    return {320, heightForWidth(320)};
}

int VoicemailShortcutHints::heightForWidth(int width) const
{
    return place(width, false);
}

void VoicemailShortcutHints::resizeEvent(QResizeEvent *)
{
    place(width(), true);
    // A narrower strip needs more lines, and the minimum makes the parent layout leave room for
    // them. It depends on the width alone, so the change of height it causes does not alter it
    // again.
    setMinimumHeight(heightForWidth(width()));
}

void VoicemailShortcutHints::paintEvent(QPaintEvent *)
{
    // The rule above the strip.
    QPainter(this).fillRect(QRect(0, 0, width(), 1), pbxColorsOf(this).border);
}

} // namespace halvestra
