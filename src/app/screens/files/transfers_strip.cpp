/*
 * Keeps a short list of transfer rows in step with the transfer controller. Each change runs
 * rebuild(), which condenses the transfers into a key: if it equals the last one, the rows are
 * refreshed in place, otherwise all of them are replaced. paintEvent() draws the band behind them.
 */
#include "app/screens/files/transfers_strip.h"

#include "app/screens/files/transfer_row.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

TransfersStrip::TransfersStrip(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("transfers-strip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 5);
    column->setSpacing(0);
    m_container.watch(this, transferControllerProvider,
                      [this](const TransferList &) { rebuild(); });
    rebuild();
}

void TransfersStrip::rebuild()
{
    TransferController *queue = m_container.read(transferControllerProvider);
    TransferList shown;
    for (const Transfer &t : queue->state()) {
        if (!t.attachment)
            shown.append(t);
    }
    QList<QString> builtFor;
    for (qsizetype i = 0; i < shown.size() && i < shownRows; ++i) {
        const Transfer &t = shown.at(i);
        // Progress is left out on purpose, as it would replace the rows at every step. A transfer
        // "a7" with status value 1 and a local file gives "a7/1/1".
        builtFor << QStringLiteral("%1/%2/%3").arg(t.id).arg(int(t.status)).arg(bool(t.localPath));
    }
    // Going from 5 transfers to 6 can leave the first three alone, yet the last line must go from
    // 2 to 3. The count also keeps the key from being empty, so the first call never matches the
    // empty m_builtFor and does set the visibility.
    builtFor << QString::number(shown.size());
    if (builtFor == m_builtFor) {
        // Equal keys mean the same transfers in the same order, so row i belongs to transfer i.
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rows.at(i)->showProgress(shown.at(i));
        return;
    }
    m_builtFor = builtFor;
    m_rows.clear();
    QLayout *column = layout();
    // A row may go from inside its own button's click: it is deleted once that has returned.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            // takeAt() gives up only the layout item; the widget stays a child of the strip until
            // it is unparented.
            gone->hide();
            gone->setParent(nullptr);
            gone->deleteLater();
        }
        delete item;
    }
    setVisible(!shown.isEmpty());
    for (qsizetype i = 0; i < shown.size() && i < shownRows; ++i)
        column->addWidget(m_rows.emplace_back(new TransferRow(shown.at(i), queue, this)));
    if (shown.size() > shownRows) {
        auto *more = newPbxText(
            AppLocalizations::of(this).filesMoreInQueue(double(shown.size() - shownRows)),
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
        more->setObjectName(QStringLiteral("transfers-more"));
        auto *line = new QWidget(this);
        auto *inset = new QHBoxLayout(line);
        inset->setContentsMargins(16, 2, 16, 6);
        inset->addWidget(more);
        column->addWidget(line);
    }
}

void TransfersStrip::paintEvent(QPaintEvent *)
{
    const PbxColors &colors = pbxColorsOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.border);
}

} // namespace halvestra
