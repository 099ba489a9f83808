#!/bin/sh
# Draws the reference pictures of tst_DisplayRenders with ImageMagick: the
# figures the display items must draw (no antialiasing, as the items
# paint). Run it here after changing a figure: sh make_references.sh
# Solid strokes move by half a pixel and take a pen one pixel narrower:
# without antialiasing ImageMagick's strokes cover a pixel more than Qt's.
set -e
cd "$(dirname "$0")"
draw() { # name width height mvg...
    name=$1 w=$2 h=$3
    shift 3
    convert -size "${w}x${h}" xc:none +antialias "$@" "PNG32:$name.png"
}
# Ellipse items on (0, 0, 60, 60), angles counter-clockwise from 3 o'clock.
draw pie 60 60 -fill red -draw "path 'M 30,30 L 60,30 A 30,30 0 0,0 30,0 Z'"
draw chord 60 60 -fill red -draw "path 'M 60,30 A 30,30 0 0,0 0,30 Z'"
draw arc 60 60 -fill none -stroke blue -strokewidth 2 -draw "translate -0.5,-0.5 ellipse 30,30 28.5,28.5 180,360"
draw ellipse 60 40 -fill red -draw "ellipse 30,20 30,20 0,360"
# A Bezier curve (0,50) (15,0) (45,0) (60,50), pen 2.
draw bezier 60 52 -fill none -stroke black -strokewidth 1.5 -draw "translate -0.5,-0.5 bezier 0,50 15,0 45,0 60,50"
# Two overlapping squares in one outline: odd-even leaves the overlap empty.
draw eight 60 60 -fill green -draw "fill-rule evenodd polygon 0,0 36,0 36,36 0,36 0,0 24,24 60,24 60,60 24,60 24,24"
draw polyline 60 52 -fill none -stroke red -strokewidth 1 -draw "stroke-linejoin bevel stroke-linecap square translate -0.5,-0.5 polyline 0,50 20,10 40,50 60,10"
# A 4 x 4 picture of quadrants (red, green over blue, white) on 40 x 40.
quadrants() { # tl tr bl br
    echo "-fill $1 -draw 'rectangle 0,0 19,19' -fill $2 -draw 'rectangle 20,0 39,19' -fill $3 -draw 'rectangle 0,20 19,39' -fill $4 -draw 'rectangle 20,20 39,39'"
}
eval draw picture_stretched 40 40 "$(quadrants red lime blue white)"
eval draw picture_flipped 40 40 "$(quadrants white blue lime red)"
draw picture_origin 40 40 -fill red -draw "rectangle 18,18 19,19" -fill lime -draw "rectangle 20,18 21,19" \
    -fill blue -draw "rectangle 18,20 19,21" -fill white -draw "rectangle 20,20 21,21"
# Text frames on (1, 1, 80, 30): solid green 2 px, dashed #123456 1 px.
draw frame_solid 82 32 -fill none -stroke "#00ff00" -strokewidth 2 -draw "translate -0.5,-0.5 rectangle 1,1 81,31"
draw frame_dashed 82 32 -fill none -stroke "#123456" -strokewidth 1 -draw "stroke-dasharray 4 2 rectangle 1,1 81,31"
