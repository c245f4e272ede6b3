#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvestra.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" -DHALVESTRA_TESTS=OFF
exec "${HALVESTRA_BUILD_DIR:-$here/build}/halvestra" "$@"
