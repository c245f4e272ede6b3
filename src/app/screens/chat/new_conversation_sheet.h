#pragma once

class QWidget;

namespace halvestra {

class ProviderContainer;

// Opens the panel that starts a new conversation over the context's window. The chat screens
// bring the panel; until they land the chat list is as far as the command goes.
void showNewConversationSheet(QWidget *context, ProviderContainer &container);

} // namespace halvestra
