#!/bin/sh
# Renders the updater's icon, packaging/vantorelle-updater.svg, into every bitmap
# size: the hicolor sizes the package installs (packaging/icons/NxN.png) and the two
# bitmaps compiled into the window (src/window/icon/). The SVG is the one drawing;
# edit it and run this again. Needs rsvg-convert (Debian package librsvg2-bin).
#   tools/regenerate-icons.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
svg="$root/packaging/vantorelle-updater.svg"

render() {  # SIZE OUTPUT
  rsvg-convert --width "$1" --height "$1" --format png --output "$2" "$svg"
}

for size in 16 22 24 32 48 64 128 256; do
  render "$size" "$root/packaging/icons/${size}x${size}.png"
done
render 32 "$root/src/window/icon/vantorelle-updater-32.png"
render 64 "$root/src/window/icon/vantorelle-updater.png"
