#!/bin/sh
# Rebuilds the sample assets from their fixed seeds: the sample loader and firmware
# images (assets/images/<id>.img) with vantorelle-imagetool, and the device pictures
# (assets/pictures/<id>.bmp) with make-pictures.sh. Running it again gives the same
# image files byte for byte.
#   tools/regenerate-assets.sh [BUILD_DIR]    (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vantorelle-imagetool
"$build/bin/vantorelle-imagetool" samples "$root/assets/images"
if [ -x "$root/tools/make-pictures.sh" ]; then
  "$root/tools/make-pictures.sh" "$root/assets/pictures"
fi
