/*
 * Joins a program path and its arguments into one Windows command line, quoting each part
 * separately so that spaces, quotes and backslashes survive the split back into argv.
 */
#include "updates/windows_command_line.h"

namespace halvestra {

std::wstring quoteWindowsArgument(const std::wstring &argument)
{
    // An empty argument goes on to be quoted, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two stand for the backslash, the third
        // escapes the quote.
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // An argument ending in one backslash ends in two here, so the closing quote is not escaped.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring windowsCommandLine(const std::wstring &program,
                                const std::vector<std::wstring> &arguments)
{
    std::wstring line = quoteWindowsArgument(program);
    for (const std::wstring &argument : arguments) {
        line.push_back(L' ');
        line += quoteWindowsArgument(argument);
    }
    return line;
}

} // namespace halvestra
