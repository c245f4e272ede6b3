/*
 * Shows one file of an unsent message as a hand-placed row of icon, name and upload percentage. If
 * the attachment has a transfer id, the constructor subscribes to the transfer list, and each new
 * list goes through follow, which sets or hides the percentage and then calls arrange. A resize
 * calls arrange as well. sizeHint and arrange both count the percentage only while it isn't
 * hidden, so a change to the spacing in one must be made in the other.
 */
#include "app/screens/chat/pending_attachment.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/providers/provider_container.h"

#include <algorithm>
#include <cmath>

namespace halvestra {

namespace {

constexpr int glyph = 20;
constexpr int gap = 8;

} // namespace

qint64 uploadPercent(double progress)
{
    // NaN would pass through std::clamp unchanged and has no defined rounding, so it counts as 0;
    // infinity gives 0 too, not 100. A finite 1.7 is clamped to 100.
    if (!std::isfinite(progress))
        return 0;
    // std::llround rounds halves away from zero; a share is clamped first, so nothing overflows.
    return std::llround(std::clamp(progress, 0.0, 1.0) * 100);
}

// The colour function must not be empty: the styles call it without a check.
PendingAttachment::PendingAttachment(ProviderContainer &container, OutboxAttachment attachment,
                                     bool voice, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent)
    , m_attachment(std::move(attachment))
    , m_color(std::move(color))
{
    setObjectName(QStringLiteral("pending-attachment"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const auto colorFn = [this](const PbxTheme &) { return m_color(); };
    m_icon = new PbxIcon(voice ? lucide::mic : lucide::file, glyph, colorFn, this);
    m_name = newPbxText(
        voice ? l10n.chatVoiceMessage() : m_attachment.name,
        [this](const PbxTheme &theme) { return theme.text.bodyMedium.withColor(m_color()); });
    m_name->setParent(this);
    m_name->setMaxLines(1);
    m_percent = newPbxText(QString(), [this](const PbxTheme &theme) {
        return theme.text.bodySmall.tabular().withColor(m_color());
    });
    m_percent->setParent(this);
    m_percent->hide();
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    // Without an id nothing is watched and follow never runs, which is why follow may dereference
    // the id unchecked. The current list is applied at once, so a row built in mid-upload starts
    // with its percentage.
    if (m_attachment.transferId) {
        container.watch(this, transferControllerProvider,
                        [this](const TransferList &transfers) { follow(transfers); });
        follow(container.read(transferControllerProvider)->state());
    }
}

void PendingAttachment::follow(const TransferList &transfers)
{
    std::optional<Transfer> transfer;
    for (const Transfer &t : transfers) {
        if (t.id == *m_attachment.transferId) {
            transfer = t;
            break;
        }
    }
    // A transfer no longer in the list counts as not running, so its percentage disappears.
    const bool running = transfer && (transfer->status == FileTransferStatus::queued ||
                                      transfer->status == FileTransferStatus::running ||
                                      transfer->status == FileTransferStatus::waiting);
    if (running)
        m_percent->setText(
            AppLocalizations::of(this).chatUploadPercent(uploadPercent(transfer->progress())));
    m_percent->setVisible(running);
    arrange();
}

QString PendingAttachment::percentText() const
{
    // isHidden tells only whether the label itself was hidden; isVisible would also be false while
    // a parent isn't on screen yet. The label keeps its old text when hidden, hence the empty
    // string.
    return m_percent->isHidden() ? QString() : m_percent->text();
}

QSize PendingAttachment::sizeHint() const
{
    int width = glyph + gap + m_name->sizeHint().width();
    if (!m_percent->isHidden())
        width += gap + m_percent->sizeHint().width();
    return QSize(width, std::max(glyph, m_name->sizeHint().height()));
}

void PendingAttachment::resizeEvent(QResizeEvent *)
{
    arrange();
}

// Works inwards from both ends, leaving the name what remains. At width 200 with a percentage 30
// wide, that sits at 170 and the name runs from 28 to 162. In a narrow row the name shrinks to 0,
// never below.
void PendingAttachment::arrange()
{
    const int h = height();
    m_icon->setGeometry(0, (h - glyph) / 2, glyph, glyph);
    int right = width();
    if (!m_percent->isHidden()) {
        const int w = m_percent->sizeHint().width();
        right -= w;
        m_percent->setGeometry(right, 0, w, h);
        right -= gap;
    }
    const int left = glyph + gap;
    m_name->setGeometry(left, 0, std::max(0, right - left), h);
    // The size hint changes as the percentage comes and goes, so the parent layout has to ask
    // again.
    updateGeometry();
}

} // namespace halvestra
