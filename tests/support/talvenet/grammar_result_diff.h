#pragma once

// Compares two results of the SIP grammar by content: records, URIs and name-address headers
// included, which the value's own comparison takes by identity.

#include <string>

namespace talvenet {
class GrammarValue;
}

namespace talvenet::testing {

// Where the two results first differ, as a short description; empty when they agree.
std::string grammarResultDifference(const GrammarValue &a, const GrammarValue &b);

} // namespace talvenet::testing
