#pragma once

#include <QWidget>

namespace halvestra {

class AppLocalizations;

// The shortcut table by group: three equal columns side by side when wide, else one group
// below the other. Each row is its label and its key caps.
class DesktopShortcutList : public QWidget
{
    Q_OBJECT
public:
    DesktopShortcutList(const AppLocalizations &l10n, bool isMac, bool wide, QWidget *parent);
    bool isWide() const { return m_wide; }

private:
    bool m_wide;
};

// One row of the list: the label filling the width, then the caps; read as "label: caps".
class DesktopShortcutRow : public QWidget
{
    Q_OBJECT
public:
    DesktopShortcutRow(const QString &label, const QStringList &caps, QWidget *parent);
    const QStringList &caps() const { return m_caps; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_caps;
};

} // namespace halvestra
