/*
 * Builds the row of one transfer and later refreshes its progress. The constructor picks glyph,
 * colours, bar and buttons from the transfer's status, and none of these choices is made again
 * afterwards. showProgress() rewrites only the status line, the bar's value and the accessible
 * name, so a change of status needs a new row. The buttons reach the controller by the transfer's
 * id.
 */
#include "app/screens/files/transfer_row.h"

#include "app/screens/files/file_sentences.h"
#include "app/screens/files/transfer_bar.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

namespace {

QString statusOf(const AppLocalizations &l10n, const Transfer &t)
{
    // Rounded to the nearest whole percent, so a progress of 0.996 already reads as 100 while the
    // transfer is still running.
    const int percent = int(std::lround(t.progress() * 100));
    switch (t.status) {
    case FileTransferStatus::queued:
        return l10n.filesInQueue();
    case FileTransferStatus::running:
        return l10n.filesProgress(percent, formatBytes(t.doneBytes, l10n.localeName()),
                                  formatBytes(t.sizeBytes, l10n.localeName()));
    case FileTransferStatus::waiting:
        return l10n.filesWaitingForConnection();
    case FileTransferStatus::failed:
        return transferErrorMessage(l10n, t, l10n.localeName());
    case FileTransferStatus::done:
        return t.kind == TransferKind::upload ? l10n.filesUploaded() : l10n.filesDownloaded();
    }
    // The switch has no default, which lets a compiler warn about a status without a case; a value
    // outside the enum ends here with an empty line.
    return {};
}

char32_t glyphOf(const Transfer &t)
{
    if (t.status == FileTransferStatus::failed)
        return lucide::circleExclamation;
    if (t.status == FileTransferStatus::done)
        return lucide::check;
    return t.kind == TransferKind::upload ? lucide::arrowUp : lucide::arrowDown;
}

} // namespace

TransferRow::TransferRow(const Transfer &transfer, TransferController *queue, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transfer-row"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const FileTransferStatus status = transfer.status;
    const bool failed = status == FileTransferStatus::failed;
    const bool done = status == FileTransferStatus::done;
    m_status = statusOf(l10n, transfer);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(12);
    auto *glyph = new PbxIcon(glyphOf(transfer), 18, [status](const PbxTheme &t) {
        if (status == FileTransferStatus::failed)
            return t.colors.danger;
        return status == FileTransferStatus::done ? t.colors.success : t.colors.textMuted;
    });
    // A failed row is top-aligned: its glyph sits beside the name, not the long sentence.
    auto *glyphColumn = new QVBoxLayout;
    // The 14 above the glyph and the stretch below it hold it at the top when a long error makes
    // the row tall.
    glyphColumn->setContentsMargins(0, failed ? 14 : 0, 0, 0);
    glyphColumn->addWidget(glyph);
    if (failed)
        glyphColumn->addStretch();
    row->addLayout(glyphColumn);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = newPbxText(transfer.name, [](const PbxTheme &t) { return t.text.labelLarge; });
    name->setMaxLines(1);
    texts->addWidget(name);
    m_line = newPbxText(m_status, [failed](const PbxTheme &t) {
        return t.text.bodySmall.withColor(failed ? t.colors.danger : t.colors.textMuted).tabular();
    });
    texts->addWidget(m_line);
    // In a failed or done row m_bar stays null, which showProgress() relies on.
    if (!failed && !done) {
        m_bar = new TransferBar(transfer.progress(), status == FileTransferStatus::running);
        texts->addSpacing(4);
        texts->addWidget(m_bar);
    }
    row->addLayout(texts, 1);

    // A click can come after the controller is gone; the guarded pointer then turns it into
    // nothing. The id is copied because the transfer is only a reference, which the click handlers
    // must not hold on to.
    const QPointer<TransferController> controller(queue);
    const QString id = transfer.id;
    // Without a local path there is nothing to start again from, so a failed row then offers only
    // the x button.
    if (failed && transfer.localPath) {
        auto *retry = new PbxButton(PbxButtonKind::text, l10n.filesRetry());
        retry->setSmall(true);
        connect(retry, &QAbstractButton::clicked, this, [controller, id] {
            if (controller)
                controller->retry(id);
        });
        row->addWidget(retry, 0, Qt::AlignTop);
    }
    // One button serves two ends: it dismisses a failed transfer and cancels one that is queued,
    // running or waiting. Its label and its click handler both go by the same flag, so they must
    // change together.
    if (!done) {
        auto *close = PbxButton::iconButton(lucide::x, failed ? l10n.filesHide(transfer.name)
                                                              : l10n.filesCancel(transfer.name));
        close->setToolTip(close->accessibleName());
        connect(close, &QAbstractButton::clicked, this, [controller, id, failed] {
            if (!controller)
                return;
            if (failed)
                controller->dismiss(id);
            else
                controller->cancel(id);
        });
        row->addWidget(close, 0, failed ? Qt::AlignTop : Qt::AlignVCenter);
    }

    setAccessibleName(transfer.name + QStringLiteral(", ") + m_status);
    // Only an ended transfer is a live region, so that its outcome can be announced without every
    // step of progress being read out.
    setPbxAccessibleRole(this, failed || done ? PbxAccessibleRole::liveRegion
                                              : PbxAccessibleRole::container);
}

void TransferRow::showProgress(const Transfer &transfer)
{
    m_status = statusOf(AppLocalizations::of(this), transfer);
    m_line->setText(m_status);
    if (m_bar)
        m_bar->setValue(transfer.progress());
    // The constructor composes the name in the same way; keep the two alike, or the spoken text
    // changes form at the first progress.
    setAccessibleName(transfer.name + QStringLiteral(", ") + m_status);
}

} // namespace halvestra
