#include "app/desktop/sound_device_picker.h"

#include "design/pbx_button.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

QCoro::Task<void> showSoundDevicePicker(QWidget *context)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    const QString title = l10n.callSoundDevicesTitle();
    const QString close = l10n.callSoundDevicesClose();
    auto dialog = showPbxDesktopPanelAt(
        context,
        [title, close](const PbxPanelHandle &handle) -> QWidget * {
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("sound-devices"));
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(24, 20, 24, 20);
            column->setSpacing(16);
            auto *heading = new PbxText(title);
            heading->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
            heading->setHeading(true);
            column->addWidget(heading);
            column->addStretch();
            auto *row = new QHBoxLayout;
            row->addStretch();
            auto *button = new PbxButton(PbxButtonKind::filled, close);
            QObject::connect(button, &PbxButton::clicked, content, [handle] { handle.dismiss(); });
            row->addWidget(button);
            column->addLayout(row);
            return content;
        },
        QSize(480, 180));
    co_await std::move(dialog);
}

} // namespace halvestra
