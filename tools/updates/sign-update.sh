#!/usr/bin/env bash
# Signs one update package for the feed with the publisher's Ed25519 key (a PEM file that
# never leaves the release machine) and prints the enclosure's attributes:
#   tools/updates/sign-update.sh <key.pem> <windows|linux> <build> <version> <package file>
# The package signature covers its bytes; the manifest signature binds those bytes (by their
# SHA-256) to the platform, build and version the feed announces, so an older signed package
# cannot be passed off as a newer one.
set -euo pipefail
if [[ $# -ne 5 ]]; then
  echo "usage: $0 <key.pem> <windows|linux> <build> <version> <package file>" >&2
  exit 2
fi
key=$1 platform=$2 build=$3 version=$4 package=$5
[[ $build =~ ^[0-9]+$ ]] || { echo "build must be a decimal number" >&2; exit 2; }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "version must be like 1.2.3" >&2; exit 2; }
length=$(stat -c %s "$package")
digest=$(sha256sum "$package" | cut -d' ' -f1)
manifest=$(mktemp)
trap 'rm -f "$manifest"' EXIT
printf 'halvestra-update\nplatform=%s\nbuild=%s\nversion=%s\nlength=%s\nsha256=%s\n' \
  "$platform" "$build" "$version" "$length" "$digest" >"$manifest"
signature=$(openssl pkeyutl -sign -rawin -inkey "$key" -in "$package" | base64 -w0)
manifest_signature=$(openssl pkeyutl -sign -rawin -inkey "$key" -in "$manifest" | base64 -w0)
echo "length=\"$length\" sparkle:edSignature=\"$signature\" hv:manifestSignature=\"$manifest_signature\""
