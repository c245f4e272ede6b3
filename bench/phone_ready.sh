#!/usr/bin/env bash
# Phone start-up benchmark: ms from start to registered for the engine alone, from start to
# `ready` for the signed-in phone (with its provisioning round trip), and from a network pulse to
# `ready` again. Usage: bench/phone_ready.sh [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
if [[ ${HALVESTRA_IN_TEST_ENV:-} != 1 ]]; then
  exec "$here/scripts/test-env.sh" "$0" "$@"
fi
"$build/bench/phone_ready" "${1:-7}"
