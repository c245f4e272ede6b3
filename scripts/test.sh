#!/usr/bin/env bash
# Installs what is missing, builds, checks formatting and runs every test in the headless
# test environment. Extra arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/check-format.sh"
"$here/scripts/build.sh"
# The SIP message parser under libFuzzer with ASan and UBSan, for a bounded time.
"$here/scripts/fuzz.sh" "${HALVESTRA_FUZZ_SECONDS:-30}"
exec "$here/scripts/test-env.sh" ctest --test-dir "${HALVESTRA_BUILD_DIR:-$here/build}" \
  --output-on-failure --timeout 600 -j "${HALVESTRA_TEST_JOBS:-4}" "$@"
