#!/bin/sh
# Draws fan.gif, the demo's animated GIF: a three-bladed fan turning in
# eight steps of 15 degrees (the blades repeat every 120 degrees).
set -e
cd "$(dirname "$0")"
frames=""
for step in 0 1 2 3 4 5 6 7; do
  angle=$((step * 15))
  convert -size 64x64 xc:white -fill '#2060c0' -stroke '#103060' \
    -draw "translate 32,32 rotate $angle ellipse 0,-15 6,14 0,360" \
    -draw "translate 32,32 rotate $((angle + 120)) ellipse 0,-15 6,14 0,360" \
    -draw "translate 32,32 rotate $((angle + 240)) ellipse 0,-15 6,14 0,360" \
    -fill '#404040' -draw "circle 32,32 32,37" "fan_$step.gif"
  frames="$frames fan_$step.gif"
done
gifsicle --delay=10 --loopcount=forever $frames -o fan.gif
rm -f $frames
