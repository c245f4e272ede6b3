/*
 * Builds the sound devices panel and waits for it to close. The factory given to
 * showPbxDesktopPanelAt makes a heading row with a close button and, under it, the device selects
 * in a scroll area; the button closes the panel through its handle.
 */
#include "app/desktop/sound_device_picker.h"

#include "app/desktop/sound_device_choice.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

QCoro::Task<void> showSoundDevicePicker(ProviderContainer &container, QWidget *context)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    // The factory captures this pointer by value and the localizations by reference, so both
    // objects must outlive the panel.
    ProviderContainer *at = &container;
    auto dialog = showPbxDesktopPanelAt(
        context,
        [at, &l10n](const PbxPanelHandle &handle) -> QWidget * {
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("sound-devices"));
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(24, 20, 24, 20);
            column->setSpacing(16);
            auto *header = new QHBoxLayout;
            auto *heading = new PbxText(l10n.callSoundDevicesTitle());
            heading->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
            heading->setHeading(true);
            header->addWidget(heading, 1);
            // The click handler keeps its own copy of the handle, because it runs long after the
            // factory has returned.
            auto *close = new DesktopIconButton(lucide::x, l10n.callSoundDevicesClose(),
                                                [handle] { handle.dismiss(); });
            close->setObjectName(QStringLiteral("sound-devices-close"));
            header->addWidget(close);
            column->addLayout(header);
            // Every choice applies at once: there is nothing to confirm.
            auto *scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            // Lets the selects take the full width of the panel; the area scrolls only when they
            // need more height than is left.
            scroll->setWidgetResizable(true);
            scroll->setWidget(new SoundDeviceChoice(*at, l10n));
            column->addWidget(scroll, 1);
            return content;
        },
        QSize(480, 300));
    co_await std::move(dialog);
}

} // namespace halvestra
