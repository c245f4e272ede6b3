#!/usr/bin/env bash
# Installs everything the build, the app and the tests need on a Debian 12 machine (as root),
# then the pinned npm font packages. Safe to run again: it only installs what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config git nodejs npm
  qt6-base-dev qt6-websockets-dev qt6-multimedia-dev qcoro-qt6-dev qtkeychain-qt6-dev libqt6sql6-sqlite sqlite3
  qt6-image-formats-plugins
  libsqlite3-dev
  libssl-dev openssl libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format
  clang libclang-rt-14-dev lld
  xvfb xauth x11-utils dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-nice gstreamer1.0-tools libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libgstreamer-plugins-bad1.0-dev pulseaudio pulseaudio-utils libxcb1-dev
  kamailio kamailio-websocket-modules kamailio-tls-modules sip-tester
  qt6-base-private-dev xdg-utils file shared-mime-info openbox dunst desktop-file-utils xdotool
  xclip haskell-status-notifier-item-utils python3-fonttools curl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from outside Debian's packages on some images; any working pair will do.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  # Kamailio is started by the tests themselves, never as a system service.
  systemctl disable --now kamailio >/dev/null 2>&1 || true
fi

# Fonts (Geist, GeistMono) and the icon font (Lucide) at pinned versions.
assets="$here/third_party"
if ! cmp -s "$here/tools/assets/package.json" "$assets/package.json" || [[ ! -d $assets/node_modules/lucide-static ]]; then
  mkdir -p "$assets"
  cp "$here/tools/assets/package.json" "$here/tools/assets/package-lock.json" "$assets/"
  (cd "$assets" && npm ci --no-audit --no-fund --silent)
fi
