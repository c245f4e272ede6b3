#!/usr/bin/env bash
# Transfer figures: a large file (MiB, default 1024) uploaded and downloaded by the app's
# transfer queue and by curl over pinned loopback TLS, and hashed by the app and sha256sum.
# Usage: bench/transfer_speed.sh [MiB]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
"$build/bench/transfer_speed" "${1:-1024}"
