#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=DEBIAN_FRONTEND "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
    libgif-dev libpng-dev zlib1g-dev libjpeg-dev libtiff-dev libopenjp2-7-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    ffmpeg imagemagick libmagickcore-6.q16-6-extra ghostscript
    fonts-liberation2 fonts-dejavu-core
    clang-format
    xvfb xauth libxcb1-dev
    emf2svg
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi
