#!/usr/bin/env bash
# Call set-up benchmark: ms from call() to the first audio the callee decodes (SIP through
# Kamailio), the media layer's own time for the same negotiation, and, when the shared media
# set-up floor is beside the checkout, two bare webrtcbin peers measured in the same run.
# Prints the medians and the ratios. Usage: bench/call_setup.sh [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVESTRA_BUILD_DIR:-$here/build}
if [[ ${HALVESTRA_IN_TEST_ENV:-} != 1 ]]; then
  exec "$here/scripts/test-env.sh" "$0" "$@"
fi
runs=${1:-7}
out=$("$build/bench/call_setup" "$runs")
echo "$out"
sip=$(sed -nE 's/^sip:.*median=([0-9]+) ms/\1/p' <<<"$out")
media=$(sed -nE 's/^media:.*median=([0-9]+) ms/\1/p' <<<"$out")

floor=${HALVESTRA_MEDIA_FLOOR:-$here/../shared/bench/media-setup/run.sh}
if [[ -x $floor ]]; then
  # libnice's UPnP discovery is off in the media layer, so the floor runs without it too.
  bare=$("$floor" --runs "$runs" --no-upnp | sed -nE 's/^RUN [0-9]+ .*b=([0-9.]+).*/\1/p' |
    sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "bare webrtcbin median=${bare%.*} ms"
  awk -v s="$sip" -v m="$media" -v b="$bare" \
    'BEGIN { printf "sip/bare=%.2f media/bare=%.2f sip/media=%.2f\n", s / b, m / b, s / m }'
else
  echo "no media set-up floor at $floor"
fi
