#!/usr/bin/env bash
# Configures and builds into build/ (or $HALVESTRA_BUILD_DIR). Extra arguments go to CMake.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
# Let a fresh clone in another folder reuse the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
export CCACHE_NOHASHDIR=1
# Precompiled headers are cached only when their defines and time macros may be ignored.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# Optimised unless asked otherwise: the app, the tests and CI all run the build users get.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${HALVESTRA_BUILD_TYPE:-RelWithDebInfo}" "$@" \
  >/dev/null
jobs=${HALVESTRA_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"
