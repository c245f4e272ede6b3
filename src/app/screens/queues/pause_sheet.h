#pragma once

#include "features/queues/queue_work.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class AppLocalizations;
class PbxButton;
class PbxListRow;
class PbxSelectionMark;
class ProviderContainer;

// The break flow: when the snapshot offers break reasons, the agent picks one in the break
// sheet and the break starts with it; closing the sheet any other way sends nothing.
QCoro::Task<void> showPauseReasons(QWidget *context, ProviderContainer &container);

// The break sheet: one radio row per reason (the first chosen at the start), "Cancel" and
// "Start the break", which is always enabled since a reason is always chosen.
class PauseSheet : public QWidget
{
    Q_OBJECT
public:
    // onDone: the chosen reason id, or an empty text for Cancel.
    PauseSheet(const AppLocalizations &l10n, const QList<PauseReason> &reasons,
               const QString &primaryNumber, std::function<void(const QString &)> onDone,
               QWidget *parent = nullptr);

    const QString &reason() const { return m_reason; }
    void choose(const QString &reasonId);
    const QList<PbxListRow *> &rows() const { return m_rows; }
    PbxButton *startButton() const { return m_start; }
    PbxButton *cancelButton() const { return m_cancel; }

private:
    QList<PauseReason> m_reasons;
    QString m_reason;
    QList<PbxListRow *> m_rows;
    QList<PbxSelectionMark *> m_marks;
    PbxButton *m_start;
    PbxButton *m_cancel;
};

} // namespace halvestra
