#!/usr/bin/env bash
# Installs every Debian package the project needs that is not installed yet.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config python3
  libspdlog-dev libfmt-dev zlib1g-dev libsdl2-dev libimgui-dev
  libvulkan-dev libvulkan-volk-dev mesa-vulkan-drivers vulkan-tools glslang-tools spirv-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb python3-pil xdotool libx11-6
  python3-numpy sox
  clang libclang-rt-14-dev
  # the double-precision reference of the GL-style layer's matrix tests
  python3-numpy
  # further test oracles of the support, audio and decoder tests
  python3-scipy ffmpeg mpg123 twolame gzip
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
