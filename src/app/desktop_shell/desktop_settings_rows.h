#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxSwitch;

// The building blocks of the settings page's sections.

// A title over an optional small muted body, with an optional control at its end.
QWidget *settingsRow(const QString &title, const QString &body = {}, QWidget *trailing = nullptr);

// A row with a switch at its end: a tap anywhere on it turns the switch; without onChanged the
// row and its switch are disabled.
class SettingsSwitchRow : public QWidget
{
    Q_OBJECT
public:
    SettingsSwitchRow(const QString &title, const QString &body, bool value,
                      std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    PbxSwitch *control() const { return m_switch; }
    bool value() const { return m_value; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_value;
    std::function<void(bool)> m_onChanged;
    PbxSwitch *m_switch;
};

// A bordered card of rows with a rule between each two.
QWidget *settingsRowsCard(const QList<QWidget *> &rows);
// A heading over a card of rows.
QWidget *settingsGroup(const QString &title, const QList<QWidget *> &rows);
// An information icon and a line of small muted text.
QWidget *settingsNote(const QString &text);

} // namespace halvestra
