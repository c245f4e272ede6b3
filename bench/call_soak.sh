#!/usr/bin/env bash
# Soak of calls between the app's phone engine and a peer of our stack through Kamailio, run by
# hand (not in CI): prints memory, file descriptors, threads and live GStreamer elements after
# calls 50, 250 and 500. Usage: bench/call_soak.sh [calls, default 500]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
if [[ ${HALVESTRA_IN_TEST_ENV:-} != 1 ]]; then
  exec "$here/scripts/test-env.sh" "$0" "$@"
fi
"$build/bench/call_soak" "${1:-500}"
