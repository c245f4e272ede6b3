#!/usr/bin/env bash
# Runs a command inside the headless test environment: a virtual X display, a private D-Bus
# session with an unlocked keyring, and a private PulseAudio with a null sink fed by a tone.
# Every daemon it starts ends with it.
set -euo pipefail
if [[ ${HALVESTRA_IN_TEST_ENV:-} != 1 ]]; then
  export HALVESTRA_IN_TEST_ENV=1
  # Without -noreset the X server resets whenever its last client leaves, and a client that
  # connects during the reset is refused (an app started right after another one ended).
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d /tmp/halvestra-env-XXXXXX)
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf ci | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true

feed=
if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disable-shm=yes -L module-native-protocol-unix \
    -L "module-null-sink sink_name=nullsink rate=48000" \
    -L "module-remap-source source_name=virtmic master=nullsink.monitor" >/dev/null 2>&1 || true
  pactl set-default-source virtmic >/dev/null 2>&1 || true
  # A source only yields data while something plays into the sink it mirrors.
  gst-launch-1.0 -q audiotestsrc is-live=true freq=440 volume=0.5 ! pulsesink device=nullsink \
    >/dev/null 2>&1 &
  feed=$!
fi

cleanup() {
  [[ -n $feed ]] && kill "$feed" 2>/dev/null || true
  pulseaudio --kill >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
"$@"
