#pragma once

#include <string>
#include <vector>

namespace halvestra {

// One argument quoted the way the Windows C runtime splits a command line back into argv:
// quotes only when needed, a backslash run doubled before a quote and at the closing quote.
std::wstring quoteWindowsArgument(const std::wstring &argument);

// The whole command line of a started program: the program's path first (it is also the
// application name of the start), then each argument, separated by single spaces.
std::wstring windowsCommandLine(const std::wstring &program,
                                const std::vector<std::wstring> &arguments);

} // namespace halvestra
