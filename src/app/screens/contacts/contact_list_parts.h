#pragma once

#include <QMargins>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace halvestra {

// The measures and the shared building blocks of the contact lists.
inline constexpr int kContactRowHeight = 68;
inline constexpr int kContactDividerIndent = 76;
inline const QMargins kContactRowPadding{20, 0, 8, 0};

// A section label above a run of rows, and the height of one (a single line whatever it says).
QWidget *contactGroupHeader(const QString &label, QWidget *parent);
int contactGroupHeaderHeight();
// An information banner in the list's margins.
QWidget *contactListBanner(const QString &text, QWidget *parent);
// A failed list: the no-connection sentence for a failure without an answer from the PBX,
// else "Could not read the list.", with "Try again".
QWidget *contactListFailure(const std::exception_ptr &error, std::function<void()> onRetry,
                            QWidget *parent);

} // namespace halvestra
