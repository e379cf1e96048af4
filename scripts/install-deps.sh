#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
# Usage: scripts/install-deps.sh [run]   ("run" adds what starting without a display needs)
set -euo pipefail

packages=(cmake make g++ pkg-config qt6-base-dev qt6-qpa-plugins libgtest-dev libgmock-dev
          libbenchmark-dev libicu-dev binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 cpp
          fonts-dejavu-core librsvg2-bin dpkg-dev desktop-file-utils appstream lintian systemd
          libcli11-dev bash-completion xvfb xdotool dbus-daemon at-spi2-core orca
          libqt6sql6-sqlite libqt6sql6-psql postgresql-15
          qt6-translations-l10n poppler-utils)
if [ "${1:-}" = run ]; then
    packages+=(xvfb imagemagick x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages need root: run as root or install them: ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
