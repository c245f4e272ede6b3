/*
 * Pins the order in which a chat error is turned into a sentence: a missing connection first, then
 * the codes the chat knows, then one general sentence for the rest.
 */
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "platform/api/api_exception.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(ChatErrorMessageTest, NoConnectionFirstThenKnownCodesThenTheFallback)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    // Status 0 wins over the code: CHAT_READ_ONLY reads as "no connection" with 0 but as a full
    // PBX with 507. Codes are matched with their case, so the lower-case spelling falls through to
    // the general sentence.
    const std::vector<std::tuple<int, QString, QString>> cases{
        {0, "CHAT_READ_ONLY", "No connection to the PBX. Try again when it returns."},
        {0, "API_UNAVAILABLE", "No connection to the PBX. Try again when it returns."},
        {409, "COLLABORATION_CONFLICT",
         "Someone changed this in the meantime. The view was refreshed, try again."},
        {403, "COLLABORATION_DISABLED", "The administrator has turned this feature off."},
        {404, "COLLABORATION_NOT_FOUND",
         "You no longer have access to this conversation. It may have been closed, or you were "
         "removed from the group."},
        {507, "CHAT_READ_ONLY", "The PBX is running out of space, so chat is read-only."},
        {400, "chat_read_only", "That did not work. Try again in a moment."},
        {500, "API_RESPONSE_INVALID", "That did not work. Try again in a moment."},
    };
    // The exception's own message, "x", must not show up in what the user reads.
    for (const auto &[status, code, sentence] : cases)
        EXPECT_EQ(chatErrorMessage(en, ApiException(status, code, "x")), sentence)
            << code.toStdString();
    EXPECT_EQ(chatErrorMessage(pl, ApiException(403, "COLLABORATION_FORBIDDEN", "x")),
              "Nie masz do tego uprawnień. W razie potrzeby poproś administratora.");
}
