#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) into build-fuzz/ and runs each
# for a bounded time over its seed corpus: scripts/fuzz.sh [seconds per target, default 30].
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_FUZZ_BUILD_DIR:-$here/build-fuzz-targets}
seconds=${1:-30}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
export CCACHE_NOHASHDIR=1
CXX=clang++ cmake -S "$here/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${HALVESTRA_JOBS:-$(nproc)}"
for target in "$build"/*_fuzz; do
  name=$(basename "$target")
  corpus_seed="$here/fuzz/corpus/${name%_fuzz}"
  # Targets without a seed folder here have their own run script.
  [[ -d $corpus_seed ]] || continue
  work=$(mktemp -d)
  echo "fuzz: $name for ${seconds}s"
  # New inputs go to a scratch folder; the checked-in seeds stay as they are.
  ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "$corpus_seed"
  rm -rf "$work"
done
