#!/usr/bin/env bash
# Incoming ring benchmark over the phone fixture: ms from a peer's INVITE to the call notice on
# the bus and to the first ring samples in the app's sink, for the real app.
# Usage: bench/incoming_ring.sh [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
if [[ ${HALVESTRA_IN_TEST_ENV:-} != 1 ]]; then
  exec "$here/scripts/test-env.sh" "$0" "$@"
fi
HALVESTRA_RING_BENCH_RUNS=${1:-7} "$build/tests/desktop_calls/desktop_calls_tests" \
  --gtest_filter='DesktopCallsProcess.RingLatencyFigures' | grep -E '^(run|median)'
