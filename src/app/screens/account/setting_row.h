#pragma once

#include <QWidget>

#include <functional>

namespace halvestra {

// One row of a settings card: the label at the start, the value view and a chevron at the end.
// The whole row is one button named "<label>: <value>"; the action gets the row as the anchor
// of what it opens. Without an action the row is disabled.
class SettingRow : public QWidget
{
    Q_OBJECT
public:
    SettingRow(const QString &label, QWidget *value, const QString &valueText,
               std::function<void(QWidget *)> action, QWidget *parent = nullptr);

    bool hasAction() const { return bool(m_action); }
    void activate();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void(QWidget *)> m_action;
};

} // namespace halvestra
