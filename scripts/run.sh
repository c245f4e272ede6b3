#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvestra.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" -DHALVESTRA_TESTS=OFF
app="${HALVESTRA_BUILD_DIR:-$here/build}/halvestra"
# The employee portal's pairing links ("halvestra://pair?...") open this build.
if "$app" --install-desktop-entry; then
  xdg-mime default io.tamor.halvestra.desktop x-scheme-handler/halvestra ||
    echo "run: halvestra: links are not registered (xdg-mime failed)" >&2
fi
exec "$app" "$@"
