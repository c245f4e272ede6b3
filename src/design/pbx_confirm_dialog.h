#pragma once

#include "design/pbx_choice_records.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace halvestra {

// The confirmation. Picks its desktop or phone form at the call from the running system and
// completes when its route has closed; nothing blocks.
QCoro::Task<bool> showPbxConfirm(QWidget *context, QString title, QString body,
                                 QString confirmLabel, QString cancelLabel, char32_t icon = 0,
                                 QList<PbxConfirmationPoint> points = {});

// The desktop form, also used directly by some desktop views.
QCoro::Task<bool> showPbxDesktopConfirm(QWidget *context, QString title, QString body,
                                        QString confirmLabel, QString cancelLabel,
                                        char32_t icon = 0, QList<PbxConfirmationPoint> points = {});

} // namespace halvestra
