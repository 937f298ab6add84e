#!/bin/sh
# Draws the device pictures: 160 x 120, 24-bit uncompressed BMP (bottom-up rows),
# one drawing per device class with the unit name underneath. Needs ImageMagick
# (convert) and the DejaVu fonts (Debian: fonts-dejavu-core).
#   tools/make-pictures.sh OUTPUT_DIR
set -eu
out=${1:?usage: make-pictures.sh OUTPUT_DIR}
mkdir -p "$out"

font=DejaVu-Sans
bold=DejaVu-Sans-Bold
ink='#1d2733'

# canvas BACKGROUND CLASS_WORD NAME DRAW... -> writes $target
canvas() {
  background=$1 word=$2 name=$3
  shift 3
  convert -size 160x120 "xc:$background" \
    -stroke "$ink" -strokewidth 1.5 "$@" \
    -stroke none -fill '#4a5868' -font "$font" -pointsize 10 -gravity north -annotate +0+3 "$word" \
    -fill "$ink" -font "$bold" -pointsize 14 -gravity south -annotate +0+5 "$name" \
    -alpha off -type TrueColor -depth 8 -compress None "BMP3:$target"
}

# A receiver: a flat box with two antenna wires and a row of servo sockets.
receiver() {  # ID ACCENT NAME
  target="$out/$1.bmp"
  canvas '#eef3f8' RECEIVER "$3" \
    -fill none -draw 'line 44,50 16,26' -draw 'line 44,62 14,80' \
    -fill "$ink" -draw 'circle 16,26 18,26' -draw 'circle 14,80 16,80' \
    -fill "$2" -draw 'roundrectangle 44,36 132,76 6,6' \
    -fill '#222222' -draw 'rectangle 52,28 60,36' -draw 'rectangle 66,28 74,36' \
      -draw 'rectangle 80,28 88,36' -draw 'rectangle 94,28 102,36' \
      -draw 'rectangle 108,28 116,36' -draw 'rectangle 122,28 128,36' \
    -fill '#ffffff' -stroke none -font "$bold" -pointsize 13 -draw "text 74,62 'RX'" \
    -fill '#39d353' -draw 'circle 122,68 125,68'
}

# A satellite receiver: a small cube with one antenna and a lead with a plug.
satellite() {  # ID ACCENT NAME
  target="$out/$1.bmp"
  canvas '#f3f0f8' 'SATELLITE RECEIVER' "$3" \
    -fill none -draw 'line 86,40 124,20' -draw 'bezier 70,64 60,82 40,70 28,56' \
    -fill "$ink" -draw 'circle 124,20 126,20' \
    -fill '#222222' -draw 'rectangle 18,48 30,58' \
    -fill "$2" -draw 'roundrectangle 62,36 98,72 5,5' \
    -fill '#ffffff' -stroke none -font "$bold" -pointsize 11 -draw "text 66,59 'SAT'" \
    -fill '#ffb020' -draw 'circle 92,66 94,66'
}

# An expander: a wide box with one input lead and a row of eight output ports.
expander() {  # ID ACCENT NAME
  target="$out/$1.bmp"
  canvas '#eef6ef' EXPANDER "$3" \
    -fill none -draw 'line 6,52 28,52' \
    -fill '#222222' -draw 'rectangle 4,47 10,57' \
    -fill "$2" -draw 'roundrectangle 28,32 152,72 6,6' \
    -fill '#222222' -draw 'rectangle 34,74 44,84' -draw 'rectangle 49,74 59,84' \
      -draw 'rectangle 64,74 74,84' -draw 'rectangle 79,74 89,84' \
      -draw 'rectangle 94,74 104,84' -draw 'rectangle 109,74 119,84' \
      -draw 'rectangle 124,74 134,84' -draw 'rectangle 139,74 149,84' \
    -fill '#ffffff' -stroke none -font "$bold" -pointsize 13 -draw "text 72,58 'EXP'"
}

# A transmitter module: an upright module with a hinged whip antenna.
transmitter() {  # ID ACCENT NAME
  target="$out/$1.bmp"
  canvas '#f8f3ec' 'TRANSMITTER MODULE' "$3" \
    -fill "$2" -draw 'roundrectangle 56,40 104,94 5,5' \
    -fill '#555555' -draw 'rectangle 76,32 84,40' -draw 'circle 80,30 80,25' \
    -fill '#333333' -stroke '#333333' -strokewidth 5 -draw 'line 80,28 110,17' \
    -stroke "$ink" -strokewidth 1.5 -fill '#ff4040' -draw 'circle 66,50 68,50' \
    -fill '#ffffff' -stroke none -font "$bold" -pointsize 13 -draw "text 70,74 'TX'"
}

# The idle picture: an adapter on its USB lead, a cable, and a device.
idle() {
  target="$out/100.bmp"
  canvas '#f4f6f8' 'CONNECT AND PROGRAM' 'Adapter + Device' \
    -fill none -draw 'line 2,56 10,56' -draw 'bezier 62,56 80,86 96,26 108,52' \
    -draw 'line 150,44 156,30' \
    -fill '#9aa5b1' -draw 'rectangle 2,52 8,60' \
    -fill '#2f6fb3' -draw 'roundrectangle 10,38 62,74 5,5' \
    -fill '#c0392b' -draw 'roundrectangle 106,40 152,72 5,5' \
    -fill '#ffffff' -stroke none -font "$bold" -pointsize 9 \
      -draw "text 14,60 'ADAPTER'" -draw "text 111,60 'DEVICE'"
}

idle
receiver 101 '#2f6fb3' 'Unit A01 / A07'
receiver 102 '#1f8a70' 'Unit A02 / A08'
receiver 103 '#8e44ad' 'Unit A03 / A09'
receiver 104 '#c0392b' 'Unit A06'
satellite 105 '#6c5ce7' 'Unit D01'

# Transmitter modules G01 to G10 (pictures 201 to 210), the unnamed 211 and G11 (212).
n=1
for id in 201 202 203 204 205 206 207 208 209 210; do
  transmitter "$id" '#d35400' "Unit G$(printf %02d $n)"
  n=$((n + 1))
done
transmitter 211 '#7f8c8d' 'Transmitter Module'
transmitter 212 '#b03a2e' 'Unit G11'

expander 300 '#27ae60' 'Unit F01'
