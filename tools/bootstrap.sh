#!/usr/bin/env bash
# Sets up a Debian 12 machine for the client and then builds it.
#   tools/bootstrap.sh run   install, build and start the client on the sample work directory
#   tools/bootstrap.sh test  install, build and run the whole test suite headless
set -euo pipefail

mode="${1:-test}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARVEL_BUILD_DIR:-$root/build}"

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  libgtest-dev libgmock-dev libbenchmark-dev
  libluajit-5.1-dev libssl-dev openssl libprotobuf-dev protobuf-compiler
  libboost-dev libspdlog-dev libfmt-dev nlohmann-json3-dev libcpp-httplib-dev
  libpng-dev libstb-dev zlib1g-dev liblzma-dev xz-utils libbrotli-dev libfreetype-dev fonts-dejavu-core
  libphysfs-dev libarchive-dev libinih-dev libutfcpp-dev libqrcodegencpp-dev uuid-dev libabsl-dev
  libglew-dev libx11-dev libxcursor-dev libxtst-dev libgl-dev libgl1-mesa-dri libopenal-dev libvorbis-dev libogg-dev
  xvfb xauth xfonts-base locales
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

install_packages() {
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${packages[@]}"
}

# The helper tests check that parsing ignores the process locale, so a German locale must exist.
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

configure_and_build() {
  local type="$1"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type"
  cmake --build "$build" -j"$(nproc)"
}

case "$mode" in
  run)
    install_packages
    configure_and_build RelWithDebInfo
    cd "$root/sample"
    exec "$build/quarvel"
    ;;
  test)
    install_packages
    ensure_test_locale
    configure_and_build RelWithDebInfo
    cd "$build"
    export ALSOFT_DRIVERS=null QUARVEL_NO_DIALOG=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
      ctest --output-on-failure --timeout 300 -j"$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
