#!/usr/bin/env bash
# Shared set-up for ./play and ./test: installs the Debian packages the build needs
# (when run as root), then configures and builds one build tree.
#   setup.sh <build-dir> <build-type> <sanitize ON|OFF|FUZZ> [targets...]
# FUZZ configures a clang tree of the libFuzzer targets (fuzz/) instead of the game's tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$1; build_type=$2; sanitize=$3; shift 3

packages=(build-essential cmake ninja-build pkg-config git
          libsdl2-dev libsdl2-ttf-dev librsvg2-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core
          nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev libbox2d-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "pawhouse: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  else
    echo "pawhouse: these Debian packages are missing; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
options=(-DPAWHOUSE_SANITIZE="$sanitize")
[ "$sanitize" = FUZZ ] && options=(-DPAWHOUSE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++)
if [ ! -f "$root/$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/$build_dir" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE="$build_type" "${options[@]}" >&2
fi
jobs=${PAWHOUSE_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --build "$root/$build_dir" --parallel "$jobs" ${1:+--target "$@"} >&2
