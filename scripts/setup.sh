#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian packages the build needs when any
# is missing, and configures + builds one build folder.
set -euo pipefail

# The fonts: metric twins of the Windows faces, DejaVu for the faces that are not
# installed, and the fonts a desktop usually has beside them (ghostscript's and the
# plotting library's), from which Qt takes glyphs the faces lack (fonts-lyx draws the C1
# controls), so that the tests meet the fallbacks a desktop meets.
readonly TARVEK_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config qt6-base-dev zlib1g-dev
  libjpeg-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2
  fonts-crosextra-carlito fonts-dejavu-core fonts-urw-base35 fonts-lyx clang-format xvfb
  xauth mold libxtst-dev libatspi2.0-dev dbus at-spi2-core
)

tarvek_install_packages() {
  # One question to dpkg for all packages: a package it does not know is left out of its
  # answer (and reported on standard error), so it counts as missing too.
  local -A installed=()
  local package status
  while read -r package status; do
    if [ "$status" = "install ok installed" ]; then
      installed[${package%%:*}]=1
    fi
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${TARVEK_PACKAGES[@]}" 2>/dev/null || true)
  local missing=()
  for package in "${TARVEK_PACKAGES[@]}"; do
    [ -n "${installed[$package]:-}" ] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# tarvek_build <build dir> <cmake args...>
tarvek_build() {
  local build_dir=$1
  shift
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_BASEDIR="$PWD"
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja "$@"
  fi
  cmake --build "$build_dir"
}
