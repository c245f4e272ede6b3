/*
 * Shows a small panel that tells when a message was edited and when it was sent. The texts are
 * prepared first, then a builder lambda turns them into widgets for the panel, and the coroutine
 * waits until the panel's task is done. The message is taken by value, so the caller's copy may go
 * away in the meantime.
 */
#include "app/screens/chat/edited_info.h"

#include "design/pbx_button.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/message.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QVBoxLayout>

namespace halvestra {

QCoro::Task<void> showEditedInfo(QWidget *context, Message message)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    // Both times go through this one formatter, so they appear in the user's local time and in the
    // same form.
    auto when = [&l10n](const ChatTime &time) {
        return formatSkeleton(l10n, time.toDateTime().toLocalTime(), DateSkeleton::MMMdHm);
    };
    const QString title = l10n.chatEditedTitle();
    // The edit time comes first, the sending time second. A message without an edit time falls
    // back to its creation time, and the sentence then names the same moment twice.
    const QString sentence = l10n.chatEditedWhen(when(message.editedAt.value_or(message.createdAt)),
                                                 when(message.createdAt));
    const QString note = l10n.chatEditedNote();
    const QString close = l10n.chatEditedClose();
    // The builder captures the finished strings by value and so depends on neither the message nor
    // the localisations.
    auto panel = showPbxPanelAt(
        context,
        [=](const PbxPanelHandle &handle) -> QWidget * {
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("edited-info"));
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(24, 8, 24, 24);
            column->setSpacing(12);
            column->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
            auto *heading = new PbxText(title);
            heading->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
            heading->setHeading(true);
            column->addWidget(heading);
            auto *when = new PbxText(sentence);
            when->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
            column->addWidget(when);
            auto *explanation = new PbxText(note);
            explanation->setStyleFn(
                [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
            column->addWidget(explanation);
            // Takes up the spare height, which keeps the button at the lower edge when the texts
            // are short.
            column->addStretch();
            auto *done = new PbxButton(PbxButtonKind::outlined, close);
            done->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(done);
            // The handle is copied because the click comes after the builder has returned. With
            // content as the context, the connection ends when the content is destroyed.
            QObject::connect(done, &PbxButton::clicked, content, [handle] { handle.dismiss(); });
            return content;
        },
        QSize(420, 260));
    co_await std::move(panel);
}

} // namespace halvestra
