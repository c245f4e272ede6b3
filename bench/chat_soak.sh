#!/usr/bin/env bash
# Soak of chat against the fake PBX, run by hand (not in CI): 100,000 live events with 1,000
# stream drops, 100 restarts of the chat over the same cache and 1,000 sends with every fifth post
# failing; checks that no message is lost or doubled and prints memory, file descriptors and
# threads after the warm-up and at the end. Usage: bench/chat_soak.sh [rounds, default 100]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
"$build/bench/chat_soak" "${1:-100}"
