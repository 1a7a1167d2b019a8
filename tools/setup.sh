#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing).
# Usage: tools/setup.sh [build] [windows] [wine] [x11] [node] [fuzz] [release]   (no argument: everything)
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build windows wine x11 node fuzz release)

pkgs=()
for g in "${groups[@]}"; do
  case "$g" in
    build) pkgs+=(cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev) ;;
    windows) pkgs+=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64) ;;
    wine) pkgs+=(wine wine64 xvfb xdotool x11-apps x11-utils imagemagick fonts-wine fonts-ipafont-gothic locales zip unzip xkb-data) ;;
    # The Linux program (GTK 3, Xlib with XInput2, XTest and XKB, AT-SPI) and its tests under Xvfb
    # against a GTK 3 editor, with a session bus, the accessibility bus and an optional window manager;
    # an input method (IBus with Anthy) composing Japanese while the program holds keys;
    # a Japanese font for the list, the popup and the menus, and the screenshots.
    x11) pkgs+=(pkg-config libgtk-3-dev libx11-dev libxi-dev libxtst-dev libxfixes-dev libatspi2.0-dev libxkbcommon-dev
                xvfb xdotool xclip mousepad stterm openbox dbus at-spi2-core python3-gi gir1.2-atspi-2.0
                ibus ibus-anthy fonts-ipafont-gothic x11-apps x11-utils imagemagick) ;;
    node) command -v npm >/dev/null 2>&1 || pkgs+=(nodejs npm) ;;
    fuzz) pkgs+=(clang libclang-rt-14-dev) ;;
    # The zip, and the manifest check (Debian's own Python: /usr/bin/python3).
    release) pkgs+=(zip unzip python3 python3-jsonschema python3-rfc3987 python3-yaml) ;;
    *) echo "setup: unknown group $g" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine needs a generated Japanese locale for code page 932.
if printf '%s\n' "${groups[@]}" | grep -qx wine; then
  if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf8$'; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
echo "setup: ready (${groups[*]})"
