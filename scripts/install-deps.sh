#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libhidapi-dev libminizip-dev zlib1g-dev libxlsxwriter-dev
  libgtest-dev libbenchmark-dev python3-xlrd
  # The service report's tests read its PDF back as text.
  poppler-utils
  xvfb xauth fonts-dejavu-core
  # The Debian package (scripts/package.sh) and its test: dependencies by shlibdeps, the
  # checks of the package, the desktop entry and the AppStream metadata, the icon's sizes.
  dpkg-dev file lintian desktop-file-utils appstream librsvg2-bin
  # A compiler cache: .ci/run and the package build use it where it is installed.
  ccache
  # A window manager on Xvfb, for pictures of the window with its title bar and icon.
  openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
