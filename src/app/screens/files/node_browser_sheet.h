#pragma once

#include "features/chat/conversation.h"
#include "features/files/file_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace halvestra {

class ProviderContainer;

// Where a node is moved: a space and a folder of it (none for its top level).
struct FolderTarget
{
    QString spaceId;
    std::optional<QString> parentId;
    bool operator==(const FolderTarget &) const = default;
};

// The three pickers over the user's spaces and conversations, each in a panel on a desktop and
// a sheet on a phone; each completes with none when closed any other way than by choosing.

// A folder to move a node into; the node itself is never listed.
QCoro::Task<std::optional<FolderTarget>>
showFolderPicker(QWidget *context, ProviderContainer &container, QString excludedId, QString title);
// Files of the user's spaces to attach, ticked across folders, in the order they were ticked.
QCoro::Task<std::optional<QList<FileNode>>>
showNodeFilePicker(QWidget *context, ProviderContainer &container,
                   std::optional<QString> conversationName);
// A conversation to send into.
QCoro::Task<std::optional<Conversation>> showConversationPicker(QWidget *context,
                                                                ProviderContainer &container);

} // namespace halvestra
