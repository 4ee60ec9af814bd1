#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those dpkg-query reports missing.
# Usage: tools/install_deps.sh [build|test]   (test also installs the outside checkers)
set -euo pipefail

build_pkgs=(
  pkg-config zlib1g-dev libjpeg62-turbo-dev libcairo2-dev libfreetype-dev libfontconfig-dev
  libpng-dev libgif-dev libtiff-dev liblzma-dev libdeflate-dev qt6-base-dev qt6-translations-l10n fonts-wqy-microhei
  fonts-dejavu-core
  libavcodec-dev libavutil-dev libswscale-dev
)
test_pkgs=(
  imagemagick gifsicle giflib-tools pngcheck libtiff-tools qpdf poppler-utils
  libjpeg-turbo-progs python3 python3-pil xvfb xauth clang libclang-rt-14-dev locales dbus-daemon
)

want=("${build_pkgs[@]}")
[ "${1:-build}" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
