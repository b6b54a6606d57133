#!/bin/sh
# Makes the screenshots in tests/chart/shots: each kind of picture of the
# programs beside the instrument, light and dark, from measurements of the
# device model, shrunk to half size in a palette so that they stay small.
# Run from the repository's top after a build: sh tests/chart/make_shots.sh
set -e
top=$(pwd)
b=$top/build
out=$top/tests/chart/shots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export ESI=vga TYRAX_UI=headless TYRAX_ADC=model
measure() {  # NAME DUT KEYS-BEFORE-MF
  printf " $3mf<Esc>ks$1<Enter>b <Esc>q" > keys.txt
  TYRAX_KEYS=keys.txt TYRAX_DUT="$2" "$b/tyrax" >/dev/null 2>&1
}
measure lp2000 'gain=0.5;lp=2000,0.707' ''
measure lp1000 'gain=0.5;lp=1000,0.707' ''
measure hp500 'gain=2;hp=500,0.707' ''
measure driver 'zload=6,0.5,40,3,0.5;rseries=10' 'ads<Esc>afh<Esc>'
"$b/tyxconv" driver --zma driver.zma --r 10
TYRAX_DUT='room=1.2' "$b/tyxsweep" --seconds 4 --tail 3 hall >/dev/null 2>&1
TYRAX_DUT='lp=4000,0.707;piston=60' "$b/tyxspin" --capture --turn true --seconds 0.5 spk >/dev/null 2>&1
for theme in light dark; do
  "$b/tyxconv" lp2000 --plot response-$theme.png --theme $theme
  "$b/tyxconv" lp1000 lp2000 hp500 --plot overlay-$theme.png --smooth 1/6 --theme $theme
  "$b/tyxconv" driver.zma --plot impedance-$theme.png --theme $theme
  "$b/tyxconv" driver --ts --r 10 --plot fit-$theme.png --theme $theme >/dev/null
  "$b/tyxroom" hall.ir.wav room-$theme --theme $theme >/dev/null
  mv room-$theme.room.png room-$theme.png
  TYRAX_DUT='poly=0.01,0.001;lp=2000,0.707' "$b/tyxsweep" --level 2 --seconds 4 --theme $theme sweep-$theme \
    >/dev/null 2>&1
  "$b/tyxspin" spk spk-$theme --theme $theme >/dev/null
  mv spk-$theme.spin.png spin-$theme.png
  mv spk-$theme.polar.png polar-$theme.png
done
for f in *-light.png *-dark.png; do
  convert "$f" -resize 50% -colors 96 "PNG8:$out/$f"
done
