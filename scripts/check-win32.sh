#!/usr/bin/env bash
# Compiles and links the Qt-free Win32 units with mingw-w64, so a Windows-only fault shows on
# this machine. Nothing here needs Qt: Debian has no Qt for mingw. A check to run by hand after
# changing those units; it needs the g++-mingw-w64-x86-64-posix package, which the build and the
# tests do not.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
units=("$here/src/updates/win32_calls.cpp" "$here/src/updates/windows_command_line.cpp")
cat >"$out/main.cpp" <<'CPP'
#include "updates/win32_calls.h"
int main()
{
    void *lock = halvestra::win32::lockForReading(L"C:\\halvestra-check");
    halvestra::win32::releaseLock(lock);
    return halvestra::win32::userLocaleName().empty() ? 1 : 0;
}
CPP
x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Werror -I"$here/src" "${units[@]}" \
  "$out/main.cpp" -o "$out/check.exe"
echo "win32: the Win32 units compile and link"
