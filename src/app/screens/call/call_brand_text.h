#pragma once

#include <QString>

#include <functional>

class QColor;
class QWidget;

namespace halvestra {

class PbxText;
struct PbxColors;

// Text on the call screen's brand background, centred: the colour is a slot of the theme's
// colours, so it follows the theme.
PbxText *callBrandText(const QString &text, qreal size, int weight,
                       std::function<QColor(const PbxColors &)> color, int maxLines = 0);

// The small round status mark in front of a call time.
QWidget *callDot(std::function<QColor(const PbxColors &)> color, int diameter = 8);

} // namespace halvestra
