#!/usr/bin/env bash
# Builds the grammar's libFuzzer target with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it for a bounded time on a seed corpus; fails on a crash, hang or leak.
# Usage: scripts/fuzz-grammar.sh [seconds]   (default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${HALVESTRA_FUZZ_DIR:-$here/build-fuzz}
mkdir -p "$out/corpus"

sources=("$here"/src/talvenet/grammar/*.cpp "$here"/src/talvenet/{uri,utils,enums,exceptions,random_source,logger,stack_trace,constants,name_addr_header}.cpp)
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fPIC -I"$here/src" $(pkg-config --cflags Qt6Core) \
  "$here/fuzz/grammar_fuzz.cpp" "${sources[@]}" $(pkg-config --libs Qt6Core) \
  -o "$out/grammar_fuzz"

# Seeds: torture first lines under the message rule, and a few URIs, hosts and texts under
# their own rules (the first byte is the index of the start rule).
index_of() { grep -o '"[A-Za-z0-9_]*"' "$here/src/talvenet/grammar/sip_grammar.cpp" |
  sed -n '/"CRLF"/,$p' | tr -d '"' | grep -nx "$1" | head -1 | cut -d: -f1; }
seed() {
  local i; i=$(( $(index_of "$1") - 1 ))
  { printf "\\$(printf '%03o' "$i")"; printf '%s' "$2"; } > "$out/corpus/$1-$(printf '%s' "$2" | md5sum | cut -c1-8)"
}
for f in "$here"/tests/support/sip_torture/*.sip; do
  seed Request_Response "$(head -1 "$f" | tr -d '\r')"
done
seed SIP_URI 'sip:alice:pw@pbx.example.com:5060;transport=tcp;lr;maddr=10.0.0.1?x=1&y=2'
seed SIP_URI 'sips:+48123@[2001:db8::1]:5061;user=phone;method=INVITE;ttl=15'
seed host '[64:ff9b::192.0.2.33]'
seed absoluteURI 'wss://alice@@pbx.example.com:8089/ws/a;p=1?q=%41'
seed quoted_string_clean ' "a\"b c"'
seed comment '(a (b \) c) d)'
seed TEXT_UTF8_TRIM 'Hello  world  '

"$out/grammar_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$out/corpus"
