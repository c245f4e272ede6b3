/*
 * Wraps a few Win32 file, process and locale calls and turns their failure signs into plain
 * values: a null handle, an error code or an empty string. A handle from lockForReading stays open
 * until it is passed to releaseLock.
 */
#include "updates/win32_calls.h"

#ifdef _WIN32

#include "updates/windows_command_line.h"

#include <windows.h>

namespace halvestra::win32 {

void *lockForReading(const std::wstring &path)
{
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null, so it is mapped to
    // the null that releaseLock skips.
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void releaseLock(void *handle)
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
}

unsigned long startDetached(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    // CreateProcessW may write into its command line buffer, so it gets a local, writable string.
    std::wstring line = windowsCommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &started))
        return GetLastError();
    // Closing both handles does not end the started process.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

std::wstring userLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // The length counts the terminating null: "pl-PL" gives 6 and keeps 5 characters, and a
    // failure gives 0.
    return length > 1 ? std::wstring(name, std::size_t(length - 1)) : std::wstring();
}

void exitProcess(unsigned int code)
{
    ExitProcess(code);
}

} // namespace halvestra::win32

#endif
