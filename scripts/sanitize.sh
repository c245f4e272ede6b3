#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer
# into build-sanitize/ (or $HALVESTRA_SANITIZE_BUILD_DIR) and runs it in the headless test
# environment. Any memory error, undefined behaviour or leak fails the run; the only leaks
# forgiven are those inside system libraries listed in scripts/lsan-suppressions.txt.
# Extra arguments go to ctest (for example -R webrtc).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_SANITIZE_BUILD_DIR:-$here/build-sanitize}
"$here/scripts/setup.sh"
HALVESTRA_BUILD_DIR=$build "$here/scripts/build.sh" -DHALVESTRA_TESTS=ON -DHALVESTRA_SANITIZE=ON

# Leak reports are matched against the suppressions by their allocation stacks. The system
# libraries are built without frame pointers, so only the slow unwinder sees past their first
# frame; 16 frames reach every frame the suppressions name.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=16
export LSAN_OPTIONS=suppressions=$here/scripts/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# GLib's slice allocator keeps freed and leaked objects alike in its own pages, where the leak
# checker cannot tell them apart; plain malloc makes a leaked GstElement or GstCaps visible.
export G_SLICE=always-malloc
# Everything runs several times slower; the tests' waits for facts stretch to match.
export HALVESTRA_WAIT_SCALE=4

exec "$here/scripts/test-env.sh" ctest --test-dir "$build" --output-on-failure --timeout 1800 \
  -j "${HALVESTRA_TEST_JOBS:-4}" "$@"
