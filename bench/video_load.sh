#!/usr/bin/env bash
# Video call load on loopback: two app stacks registered at Kamailio in a 640x480 video call;
# prints the frame rate each end receives and the CPU each end takes.
# Usage: bench/video_load.sh [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
if [[ ${HALVESTRA_IN_TEST_ENV:-} != 1 ]]; then
  exec "$here/scripts/test-env.sh" "$0" "$@"
fi
"$build/tests/video/video_tests" --gtest_repeat="${1:-3}" \
  --gtest_filter='VideoCallTest.TwoStacksUpgradeACallToVideoAndBack' | grep '^video load'
