#!/usr/bin/env bash
# Installs what is missing, builds, checks formatting and runs every test in the headless
# test environment. Extra arguments go to ctest. HALVESTRA_WERROR=ON turns warnings into errors.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/check-format.sh"
"$here/scripts/build.sh" -DHALVESTRA_TESTS=ON -DHALVESTRA_WERROR="${HALVESTRA_WERROR:-OFF}"
# The parsers of outside input under libFuzzer with ASan and UBSan, for a bounded time each.
"$here/scripts/fuzz.sh" "${HALVESTRA_FUZZ_SECONDS:-20}"
exec "$here/scripts/test-env.sh" ctest --test-dir "${HALVESTRA_BUILD_DIR:-$here/build}" \
  --output-on-failure --timeout 600 -j "${HALVESTRA_TEST_JOBS:-4}" "$@"
