#!/usr/bin/env bash
# Voice-note recorder figures: start to the first processed sound and stop to a complete file,
# the recorder beside the same pipeline launched bare. Usage: bench/voice_note.sh [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
if [[ ${HALVESTRA_IN_TEST_ENV:-} != 1 ]]; then
  exec "$here/scripts/test-env.sh" "$0" "$@"
fi
"$build/bench/voice_note" "${1:-20}"
