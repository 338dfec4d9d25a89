#!/usr/bin/env bash
# Installs every Debian package the project needs. Quiet and quick when all
# are present; only missing packages are installed.
set -euo pipefail

PACKAGES=(
  build-essential
  cmake
  ninja-build
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  zlib1g-dev
  libpng-dev
  clang
  libclang-rt-14-dev
  lld
  ccache
  liblua5.1-0-dev
  libtinyxml-dev
  libepoxy-dev
  libgl1-mesa-dri
  libegl-mesa0
  # The archive reader inflates whole blocks with libdeflate.
  libdeflate-dev
  # Only a benchmark anchor (bench/XmlBench.cpp, bench/LoadAllBench.cpp).
  libpugixml-dev
  # The sound system: OpenAL Soft plays, libsndfile decodes WAV and MP3.
  libopenal-dev
  libsndfile1-dev
  # Records the files the editor's start-up reads (bench/StartUpBench.cpp).
  strace
  # The windowed backend of the window system (wxWidgets 3.2 on GTK 3, its
  # GL canvas), the X calls its tests make (reading the screen, XTest
  # input), and the X server the on-screen tests run under.
  libwxgtk3.2-dev
  libgtk-3-dev
  libx11-dev
  libxtst-dev
  xvfb
  xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
