#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// A caption above a view.
class PbxLabeled : public QWidget
{
    Q_OBJECT
public:
    PbxLabeled(const QString &label, QWidget *child, QWidget *parent = nullptr);
};

} // namespace halvestra
