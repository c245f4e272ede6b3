#pragma once

#include "features/desktop/desktop_update_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvestra {

class AppLocalizations;

// What a button of the update views does.
enum class UpdateAction {
    close,
    update,
    cancelDownload,
    dismissAndClose,
    retry,
    stopCountdown,
    restartNow,
    dismiss,
    dismissAndOpen,
    openDialog,
    checkNow
};

struct UpdateButton
{
    QString label;
    bool filled = false;
    UpdateAction action = UpdateAction::close;
    bool enabled = true;
    bool operator==(const UpdateButton &) const = default;
};

// The update dialog's layout for one state: everything it shows, decided in one place so the
// widget only draws it.
struct UpdatePanelContent
{
    enum class Body { general, notes, downloading, text, installing };
    bool failure = false; // the header's failure icon on the danger tint
    QString title;
    QString subtitle; // the "You have version" line; empty when not shown
    Body body = Body::general;
    QString text;        // the body's paragraph
    QStringList changes; // release notes, one line each
    bool callNotice = false;
    QString noticeTitle;
    QString noticeText;
    std::optional<double> progress;
    QString progressName; // announced with the bar
    QString progressLine; // "12 MB of 80 MB"; empty without a total
    QList<UpdateButton> buttons;
};

UpdatePanelContent updatePanelContent(const AppLocalizations &l10n, const DesktopUpdateState &state,
                                      bool callActive, const QString &appVersion,
                                      const QString &localeTag);

// The floating card: none when it is not shown.
struct UpdateNudgeContent
{
    QString title;
    QString body;
    bool live = false; // the countdown is announced as it changes
    QList<UpdateButton> buttons;
};
std::optional<UpdateNudgeContent> updateNudgeContent(const AppLocalizations &l10n,
                                                     const DesktopUpdateState &state);

// The rail tile's label and its name for assistive technology.
QString updateRailLabel(const AppLocalizations &l10n, const DesktopUpdateState &state);
QString updateRailName(const AppLocalizations &l10n, const DesktopUpdateState &state);

// The settings row: title, body and control.
struct UpdateSettingsContent
{
    QString title;
    std::optional<QString> body;
    std::optional<UpdateButton> control;
};
UpdateSettingsContent updateSettingsContent(const AppLocalizations &l10n,
                                            const DesktopUpdateState &state, bool supported,
                                            const QString &appVersion);

} // namespace halvestra
