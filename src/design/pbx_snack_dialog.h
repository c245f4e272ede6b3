#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvestra {

// Shows a snack on the context's window at once, replacing the visible one.
void showPbxSnack(QWidget *context, const QString &text, const QString &actionLabel = {},
                  std::function<void()> onAction = {});

} // namespace halvestra
