#pragma once

#include <QWidget>

namespace halvestra {

// The small rounded label after this device's name: "This computer", "This phone".
class DeviceChip : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceChip(const QString &label, QWidget *parent = nullptr);
};

} // namespace halvestra
