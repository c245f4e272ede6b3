#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxBox;
class PbxButton;
class PbxText;
enum class PbxTileTone;

// The placeholder of an empty list: icon box, title, lead, optional buttons.
class PbxEmptyState : public QWidget
{
    Q_OBJECT
public:
    PbxEmptyState(char32_t icon, const QString &title, const QString &body,
                  QWidget *parent = nullptr);
    PbxButton *setAction(const QString &label, std::function<void()> onAction,
                         char32_t actionIcon = 0);
    PbxButton *setSecondaryAction(const QString &label, std::function<void()> onAction);
};

} // namespace halvestra
