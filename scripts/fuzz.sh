#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) into build-fuzz/ and runs each
# for a bounded time over its seed corpus: scripts/fuzz.sh [seconds per target, default 30]
# [target names without "_fuzz": only those, e.g. media_sdp].
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_FUZZ_BUILD_DIR:-$here/build-fuzz-targets}
seconds=${1:-30}
only=" ${*:2} "
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
export CCACHE_NOHASHDIR=1
CXX=clang++ cmake -S "$here/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${HALVESTRA_JOBS:-$(nproc)}"
# Each target runs on a core of its own; their reports are printed whole, one after another.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
fuzz_one() {
  local target=$1 name corpus_seed work
  name=$(basename "$target")
  corpus_seed="$here/fuzz/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  echo "fuzz: $name for ${seconds}s"
  # New inputs go to a scratch folder; the checked-in seeds stay as they are.
  # Undefined behaviour stops the run like a crash, with the input kept.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" "$corpus_seed"
  local status=$?
  rm -rf "$work"
  return $status
}
targets=()
for target in "$build"/*_fuzz; do
  name=$(basename "$target")
  [[ $only == "  " || $only == *" ${name%_fuzz} "* ]] || continue
  [[ -d $here/fuzz/corpus/${name%_fuzz} ]] || { echo "fuzz: no seed folder for $name" >&2; exit 1; }
  targets+=("$target")
done
parallel=$(nproc)
failed=()
running=0
for target in "${targets[@]}"; do
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
  name=$(basename "$target")
  (fuzz_one "$target" >"$logs/$name.log" 2>&1 || touch "$logs/$name.failed") &
  running=$((running + 1))
done
wait
for target in "${targets[@]}"; do
  name=$(basename "$target")
  cat "$logs/$name.log"
  [[ ! -e $logs/$name.failed ]] || failed+=("$name")
done
if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
