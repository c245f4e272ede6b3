#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

namespace halvestra {

class PbxText;

// Section label with an optional trailing view, aligned to their bottoms; one heading node.
class PbxGroupHeader : public QWidget
{
    Q_OBJECT
public:
    PbxGroupHeader(const QString &label, QMargins padding, QWidget *trailing = nullptr,
                   QWidget *parent = nullptr);
};

} // namespace halvestra
