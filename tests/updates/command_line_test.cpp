/*
 * Checks how arguments are quoted and joined into the single string that a Windows program later
 * splits again.
 */
#include "updates/windows_command_line.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt)
{
    // An empty argument needs quotes or it would vanish. Backslashes are doubled only before a
    // quote: a trailing one is doubled so that it does not escape the closing quote, and two
    // before an inner quote become five, four for themselves and one for the quote.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/VERYSILENT", L"/VERYSILENT"},
        {L"", L"\"\""},
        {L"C:\\Program Files\\Halvestra\\setup.exe",
         L"\"C:\\Program Files\\Halvestra\\setup.exe\""},
        {L"a\"b", L"\"a\\\"b\""},
        {L"dir with space\\", L"\"dir with space\\\\\""},
        {L"x\\\\\"y z", L"\"x\\\\\\\\\\\"y z\""},
        {L"C:\\plain\\path.exe", L"C:\\plain\\path.exe"},
    };
    for (const auto &[argument, quoted] : cases)
        EXPECT_EQ(quoteWindowsArgument(argument), quoted);
}

TEST(WindowsCommandLine, ProgramFirstThenTheSwitches)
{
    EXPECT_EQ(windowsCommandLine(
                  L"C:\\Users\\Anna Nowak\\AppData\\Halvestra-setup.exe",
                  {L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/NORESTART", L"/HALVESTRAUPDATE=1"}),
              L"\"C:\\Users\\Anna Nowak\\AppData\\Halvestra-setup.exe\" /VERYSILENT "
              L"/SUPPRESSMSGBOXES /NORESTART /HALVESTRAUPDATE=1");
}

} // namespace
