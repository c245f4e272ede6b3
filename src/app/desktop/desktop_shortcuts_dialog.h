#pragma once

#include "design/pbx_box.h"

#include <QCoroTask>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class AppLocalizations;
class DesktopShortcutList;
class PbxButton;

// The content of the keyboard-shortcuts dialog: title (with the way to open it again when there
// is room), the list, and a footer that may link to the settings.
class DesktopShortcutsPanel : public PbxBox
{
    Q_OBJECT
public:
    // From this content width on the groups stand in columns and the title has its hint.
    static constexpr int wideFrom = 720;
    static constexpr int padding = 24;

    DesktopShortcutsPanel(bool isMac, std::function<void()> close,
                          std::function<void()> openSettings, QWidget *parent);

    // Chooses the form for a frame of this width.
    void fitWidth(int frameWidth);
    DesktopShortcutList *list() const { return m_list; }
    QWidget *hint() const { return m_hint; }
    PbxButton *settingsButton() const { return m_settings; }
    PbxButton *closeButton() const { return m_close; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    // Taken at construction: the dialog's layer stands outside the scope of the texts.
    const AppLocalizations &m_l10n;
    bool m_isMac;
    QWidget *m_column;
    QVBoxLayout *m_rows;
    QScrollArea *m_scroll;
    QWidget *m_hint = nullptr;
    DesktopShortcutList *m_list = nullptr;
    PbxButton *m_close = nullptr;
    PbxButton *m_settings = nullptr;
};

// Opens the dialog over the context's window and completes when it closes. With onOpenSettings
// (given only while signed in) the footer offers "Open the settings", which closes the dialog
// and then calls it.
QCoro::Task<void> showDesktopShortcuts(QWidget *context, bool isMac,
                                       std::function<void()> onOpenSettings = {});

} // namespace halvestra
