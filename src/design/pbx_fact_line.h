#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxBox;

// Icon and muted text, with 18 below so that several lines stack as a list.
class PbxFactLine : public QWidget
{
    Q_OBJECT
public:
    PbxFactLine(char32_t icon, const QString &text, QWidget *parent = nullptr);
};

} // namespace halvestra
