#!/usr/bin/env bash
# Verifying a 256 MiB update package: the app's check (bench/update_verify.cpp, which also
# times a download over loopback TLS and the UI thread's longest gap) beside OpenSSL's own
# tools on the same kind of file: bench/update_verify.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/update_verify" "$work"
openssl genpkey -algorithm ed25519 -out "$work/key.pem"
openssl pkey -in "$work/key.pem" -pubout -out "$work/pub.pem"
head -c 268435456 /dev/zero >"$work/zero.bin"
openssl pkeyutl -sign -rawin -inkey "$work/key.pem" -in "$work/zero.bin" -out "$work/zero.sig"
start=$(date +%s%N)
openssl dgst -sha256 "$work/zero.bin" >/dev/null
middle=$(date +%s%N)
openssl pkeyutl -verify -rawin -pubin -inkey "$work/pub.pem" -in "$work/zero.bin" \
  -sigfile "$work/zero.sig" >/dev/null
end=$(date +%s%N)
echo "openssl dgst -sha256: $(((middle - start) / 1000000)) ms;" \
  "openssl pkeyutl -verify -rawin: $(((end - middle) / 1000000)) ms;" \
  "together: $(((end - start) / 1000000)) ms"
