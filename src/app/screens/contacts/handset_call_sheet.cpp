/*
 * Shows a modal question and turns its outcome into a plain yes or no. The coroutine looks up its
 * texts, hands a content builder to the panel and suspends until the panel closes; both buttons
 * report through the same panel handle. Nothing is dialled or opened here, so acting on the answer
 * is left to the caller.
 */
#include "app/screens/contacts/handset_call_sheet.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_sheet_grabber.h"

#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace halvestra {

QCoro::Task<bool> showHandsetCallSheet(QWidget *context, QString dialable)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    const QString title = l10n.phoneContactsHandsetTitle(dialable);
    const QString body = l10n.phoneContactsHandsetBody();
    const QString open = l10n.phoneContactsOpenCard();
    const QString cancel = l10n.cancel();
    // The builder captures the four texts by value, so it needs neither the localization reference
    // nor this function's locals when it runs.
    auto sheet = showPbxPanel<bool>(context, [=](const PbxPanelHandle &handle) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 8, 20, 20);
        column->setSpacing(12);
        column->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
        column->addWidget(new PbxIconTile(lucide::circleExclamation, 48, PbxTileTone::warning), 0,
                          Qt::AlignLeft);
        auto *heading = new PbxText(title);
        heading->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
        heading->setHeading(true);
        column->addWidget(heading);
        auto *text = new PbxText(body);
        text->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
        column->addWidget(text);
        auto *yes = new PbxButton(PbxButtonKind::filled, open);
        auto *no = new PbxButton(PbxButtonKind::outlined, cancel);
        for (PbxButton *button : {yes, no}) {
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(button);
        }
        // With content as the context object, the connections end when the panel's content is
        // destroyed.
        QObject::connect(yes, &PbxButton::clicked, content, [handle] { handle.close(true); });
        QObject::connect(no, &PbxButton::clicked, content, [handle] { handle.close(false); });
        return content;
    });
    // Closing the panel without pressing a button yields an empty optional, which becomes the same
    // false as the cancel button.
    const std::optional<bool> chosen = co_await std::move(sheet);
    co_return chosen.value_or(false);
}

} // namespace halvestra
