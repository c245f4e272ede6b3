#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvestra signed in to a demo phone system on this
# computer (the test fake PBX with a small company's data, Kamailio on loopback, two colleagues
# who answer and call). Everything the demo starts ends when the app's window closes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "demo: run it in a desktop session: there is no display to show the app on" >&2
  exit 1
fi
"$here/scripts/setup.sh"
"$here/scripts/build.sh" -DHALVESTRA_TESTS=OFF -DHALVESTRA_DEMO=ON
build="${HALVESTRA_BUILD_DIR:-$here/build}"
exec "$build/halvestra_demo" "$build/halvestra"
