#!/usr/bin/env bash
# Start-up benchmark: time from exec to the first window mapped and resident memory after 5 s
# idle, for Halvestra and for a minimal Qt Widgets window started the same way; prints the
# medians of several runs and the two ratios. Runs in the headless test environment unless a
# display is already there. Usage: bench/startup.sh [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
if [[ -z ${DISPLAY:-} ]]; then
  exec "$here/scripts/test-env.sh" "$0" "$@"
fi
runs=${1:-5}
idle=${HALVESTRA_BENCH_IDLE:-5}
export QT_QPA_PLATFORM=xcb
probe=$build/bench/startup_probe

measure() {
  local maps=() rsss=() out
  for ((i = 0; i < runs; i++)); do
    out=$("$probe" "$idle" "$@")
    maps+=("$(sed -E 's/.*map_ms=([0-9]+).*/\1/' <<<"$out")")
    rsss+=("$(sed -E 's/.*rss_kb=([0-9]+).*/\1/' <<<"$out")")
  done
  echo "$(printf '%s\n' "${maps[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" \
    "$(printf '%s\n' "${rsss[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
}

# One untimed start of each warms the file cache, as a user's second start would be.
"$probe" 0 "$build/halvestra" >/dev/null
"$probe" 0 "$build/bench/minimal_window" >/dev/null

read -r app_ms app_kb < <(measure "$build/halvestra")
read -r min_ms min_kb < <(measure "$build/bench/minimal_window")
echo "halvestra:      first window mapped after ${app_ms} ms, ${app_kb} kB resident after ${idle} s"
echo "minimal window: first window mapped after ${min_ms} ms, ${min_kb} kB resident after ${idle} s"
awk -v a="$app_ms" -v b="$min_ms" -v c="$app_kb" -v d="$min_kb" \
  'BEGIN { printf "start-up ratio %.2f (aim <= 1.5), idle memory ratio %.2f (aim <= 2)\n", a / b, c / d }'
