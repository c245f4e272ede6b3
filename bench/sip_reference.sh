#!/usr/bin/env bash
# SIP parse rate beside libosip2 and sofia-sip, in one process per message set (the reference
# harness in ../shared/bench/sip-parse, with the stack as its third parser through
# sip_reference/our_parse.cpp). Run from the project root after a RelWithDebInfo build in build/:
#   CPU=3 bench/sip_reference.sh
# Prints, per set: msgs/s of osip, sofia and ours, ours against each, and our heap allocations
# per message with every header parsed. The sets: the harness's six ordinary messages, each
# shape message of fuzz/corpus/sip_message/shape-*.sip alone, and all shapes together.
# Env: SECONDS_PER_PARSER (1), ROUNDS (4), CPU (pin), REF_PARSE_BUILD, SIP_PARSE_HARNESS (the
# harness folder when the project does not sit beside shared/).
# Allocations are those of operator new on the parsing thread; the references use malloc and are
# not counted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
harness=${SIP_PARSE_HARNESS:-$root/../shared/bench/sip-parse}
build=${REF_PARSE_BUILD:-${TMPDIR:-/tmp}/ref_parse-halvestra}
. "$harness/../lib/ensure_pkgs.sh"
ensure_pkgs cmake g++ make pkg-config libosip2-dev libsofia-sip-ua-dev

export TALVENET_LIB=$root/build/src/talvenet/libtalvenet.a
cmake -S "$harness" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOUR_LIB=talvenet_bench \
  -DOUR_PARSE_SRC="$root/bench/sip_reference/our_parse.cpp" -DOUR_INCLUDE="$root/src" \
  -DOUR_SOURCE_DIR="$harness/ours/talvenet" >/dev/null
cmake --build "$build" -j 2 >/dev/null
bin=("$build/ref_parse")
[ -n "${CPU:-}" ] && bin=(taskset -c "$CPU" "${bin[@]}")

rate() { awk -v p="$1" '$1 == p { for (i = 2; i <= NF; i++) if ($i ~ /^msgs_s=/) print substr($i, 8) }' <<<"$2"; }
measure() { # measure NAME FILE...
  local name=$1 out allocs
  shift
  out=$("${bin[@]}" --seconds "${SECONDS_PER_PARSER:-1}" --rounds "${ROUNDS:-4}" "$@" 2>&1) || {
    echo "$out" | grep -E 'CHECK FAIL|fail=[1-9]' >&2 || true
    echo "# $name: a parser failed a check (see above)"
  }
  local o s u
  o=$(rate osip "$out") s=$(rate sofia "$out") u=$(rate ours "$out")
  allocs=$(awk -F= '/^ours allocs_per_msg=/ { print $2 }' <<<"$out")
  awk -v n="$name" -v o="$o" -v s="$s" -v u="$u" -v a="$allocs" 'BEGIN {
    printf "%-22s osip %9.0f  sofia %9.0f  ours %9.0f  ours/osip %5.2f  ours/sofia %5.2f  allocs/msg %5.1f\n",
      n, o, s, u, u / o, u / s, a }'
}

echo "# msgs/s, same process per line; CPU=${CPU:-unpinned}"
measure ordinary "$harness"/corpus/0*.sip
for f in "$root"/fuzz/corpus/sip_message/shape-*.sip; do
  n=$(basename "$f" .sip)
  measure "${n#shape-}" "$f"
done
measure all-shapes "$root"/fuzz/corpus/sip_message/shape-*.sip
