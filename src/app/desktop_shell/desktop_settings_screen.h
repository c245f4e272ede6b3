#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace halvestra {

class ProviderContainer;

enum class DesktopSettingsSection { account, sound, notifications, shortcuts, general };

// The desktop's settings page: from 720 px a column of the five sections beside the open one,
// narrower one list of them all with the phone-sized account screen. Every control writes at
// once; there is nothing to save.
class DesktopSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideFrom = 720;

    DesktopSettingsScreen(ProviderContainer &container, QWidget *parent);

    bool isWide() const { return m_wide; }
    DesktopSettingsSection section() const { return m_section; }
    void selectSection(DesktopSettingsSection section);
    // The section column's entries, in section order; empty in the narrow form.
    const QList<QAbstractButton *> &sectionItems() const { return m_items; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    QWidget *buildWide();
    QWidget *buildNarrow();
    QWidget *sectionBody(DesktopSettingsSection section, QWidget *parent);

    ProviderContainer &m_container;
    DesktopSettingsSection m_section = DesktopSettingsSection::account;
    bool m_wide = true;
    QWidget *m_page = nullptr;
    QList<QAbstractButton *> m_items;
};

} // namespace halvestra
