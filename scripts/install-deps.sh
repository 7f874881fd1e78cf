#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need
# (with KEL_FUZZ=1, also those of the fuzz build). Non-interactive; uses sudo
# only for apt-get, and only when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev
  libasound2-dev libjack-jackd2-dev jackd2 libsoxr-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool fonts-dejavu-core
  xdg-utils abcm2ps abcmidi
  libwebkit2gtk-4.0-dev libgtk-3-dev groff
  clang-format-14
)

# KEL_FUZZ=1 (the fuzz build): clang, libFuzzer and the sanitizer runtimes,
# and llvm-symbolizer for readable stacks.
if [ "${KEL_FUZZ:-0}" != 0 ]; then
  packages+=(clang libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
apt_get=(apt-get)
if [ "$(id -u)" -ne 0 ]; then
  apt_get=(sudo apt-get)
fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about realtime priority on install; answer no.
echo "jackd2 jackd/tweak_rt_limits boolean false" | \
  { if [ "$(id -u)" -ne 0 ]; then sudo debconf-set-selections; else debconf-set-selections; fi; } || true
"${apt_get[@]}" update -qq || true
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
