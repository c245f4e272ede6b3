#pragma once

#include "platform/api/api_exception.h"

#include <functional>
#include <optional>

// The API failure a call ends with, none when it succeeds; any other failure passes on.
inline std::optional<halvestra::ApiException> apiErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const halvestra::ApiException &error) {
        return error;
    }
    return std::nullopt;
}
