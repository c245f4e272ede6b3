#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace halvestra {

// Turns the trimmed text into an error text, or into nothing when it was accepted.
using PbxTextSubmit = std::function<QCoro::Task<std::optional<QString>>(QString)>;

// The one-field text dialog. Picks its desktop or phone form at the call from the running system
// and completes when its route has closed; nothing blocks.
QCoro::Task<bool> showPbxTextSheet(QWidget *context, QString title, QString fieldLabel,
                                   QString confirmLabel, QString cancelLabel, PbxTextSubmit submit,
                                   QString initial = {});

// The desktop form, also used directly by some desktop views.
QCoro::Task<bool> showPbxDesktopText(QWidget *context, QString title, QString fieldLabel,
                                     QString confirmLabel, QString cancelLabel,
                                     PbxTextSubmit submit, QString initial = {});
// The initial selection of the desktop text field: the name before the last dot when that dot
// is not the first character, else the whole text. Returns (start, length).
std::pair<int, int> pbxInitialTextSelection(const QString &text);

} // namespace halvestra
