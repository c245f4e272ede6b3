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
for target in "$build"/*_fuzz; do
  name=$(basename "$target")
  [[ $only == "  " || $only == *" ${name%_fuzz} "* ]] || continue
  corpus_seed="$here/fuzz/corpus/${name%_fuzz}"
  [[ -d $corpus_seed ]] || { echo "fuzz: no seed folder for $name" >&2; exit 1; }
  work=$(mktemp -d)
  echo "fuzz: $name for ${seconds}s"
  # New inputs go to a scratch folder; the checked-in seeds stay as they are.
  # Undefined behaviour stops the run like a crash, with the input kept.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "$corpus_seed"
  rm -rf "$work"
done
