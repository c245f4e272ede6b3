#pragma once

// The Win32 calls of the updater, free of Qt so that they compile with any Windows toolchain.
// Only a Windows build has them.
#ifdef _WIN32

#include <string>
#include <vector>

namespace halvestra::win32 {

// A read handle that lets others read the file but not write or delete it; null on failure.
void *lockForReading(const std::wstring &path);
void releaseLock(void *handle);
// Starts the program detached with the arguments; 0 on success, else the system's error code.
unsigned long startDetached(const std::wstring &program,
                            const std::vector<std::wstring> &arguments);
// The user's locale name, e.g. "pl-PL"; empty when the system cannot tell.
std::wstring userLocaleName();
[[noreturn]] void exitProcess(unsigned int code);

} // namespace halvestra::win32

#endif
