#include "app/screens/chat/new_conversation_sheet.h"

namespace halvestra {

void showNewConversationSheet(QWidget *, ProviderContainer &) {}

} // namespace halvestra
