/*
 * Turns a retention choice into a number of months, with an empty result for the choice that sets
 * no limit.
 */
#include "features/chat/chat_enums.h"

namespace halvestra {

std::optional<int> monthCountOf(ChatRetention retention)
{
    switch (retention) {
    case ChatRetention::sixMonths:
        return 6;
    case ChatRetention::twelveMonths:
        return 12;
    case ChatRetention::twentyFourMonths:
        return 24;
    case ChatRetention::thirtySixMonths:
        return 36;
    case ChatRetention::keepForever:
        break;
    }
    return std::nullopt;
}

} // namespace halvestra
