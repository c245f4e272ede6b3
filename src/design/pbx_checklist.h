#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxBox;

// A titled card of numbered steps.
class PbxChecklist : public QWidget
{
    Q_OBJECT
public:
    PbxChecklist(const QString &title, const QStringList &items, bool large,
                 QWidget *parent = nullptr);
};

} // namespace halvestra
