#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxBox;
class PbxButton;
class PbxText;
enum class PbxTileTone;

// A card reporting a decision or failure, with an icon tile and equal-width action buttons.
class PbxDecisionBanner : public QWidget
{
    Q_OBJECT
public:
    PbxDecisionBanner(const QString &title, const QString &body, char32_t icon, PbxTileTone tone,
                      QList<QWidget *> actions, bool compact, QWidget *parent = nullptr);
};

} // namespace halvestra
