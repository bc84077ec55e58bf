#!/usr/bin/env bash
# Times `pallimar --export` against an equivalent ImageMagick pipeline, side by side, at 2560 x 1600:
# the vivid December background (three-stop gradient at -28 degrees, two soft glows), the grain tile over
# the whole bitmap, a dozen texts in Inter, written as PNG.
#
# Usage: bench/imagemagick-peer.sh [PALLIMAR_BINARY] [RUNS]
#   PALLIMAR_BINARY defaults to build/release/bin/pallimar (scripts/run builds it); RUNS to 5.
# Prints the median wall time of each, the ratio, and both file sizes. Output files go to a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

pallimar=${1:-build/release/bin/pallimar}
runs=${2:-5}
[[ -x "$pallimar" ]] || { echo "no program at $pallimar (run scripts/run --help first)" >&2; exit 2; }
# The real ImageMagick 6 binary, not a wrapper that might sit first on PATH.
convert=$(command -v convert-im6.q16 || command -v magick || command -v convert)
grain=resources/textures/grain.png
fonts=/usr/share/fonts/opentype/inter
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

W=2560 H=1600
imagemagick() {
  local out=$1
  "$convert" \
    \( -size ${W}x${H} -define gradient:angle=118 gradient:black-white \
       \( -size 1x1 xc:'#48203F' xc:'#5E766C' xc:'#04604A' +append -filter triangle -resize 256x1\! \) -clut \) \
    \( -size 2970x2970 radial-gradient:'rgba(212,216,212,0.92)'-'rgba(212,216,212,0)' \
       -channel A -evaluate pow 1.6 +channel \) -geometry -1331+147 -composite \
    \( -size 2560x2560 radial-gradient:'rgba(2,53,41,0.5)'-'rgba(2,53,41,0)' \
       -channel A -evaluate pow 1.2 +channel \) -geometry +1331-1056 -composite \
    \( -size ${W}x${H} xc:none -fill "$grain" -draw 'color 0,0 reset' \) -compose over -composite \
    -fill '#F1F0E7' \
    -font "$fonts/InterDisplay-Light.otf" -pointsize 48 -annotate +160+260 '2026' \
    -font "$fonts/InterDisplay-Regular.otf" -pointsize 77 -annotate +640+520 'December' \
    -font "$fonts/InterDisplay-Light.otf" -pointsize 58 -annotate +640+610 'Wednesday' \
    -font "$fonts/InterDisplay-Thin.otf" -pointsize 640 -annotate +1180+1100 '16' \
    -font "$fonts/Inter-Medium.otf" -pointsize 26 -annotate +160+420 'Mo  Tu  We  Th  Fr  Sa  Su' \
    -font "$fonts/Inter-Regular.otf" -pointsize 29 \
      -annotate +160+480 ' 1   2   3   4   5   6   7' -annotate +160+540 ' 8   9  10  11  12  13  14' \
      -annotate +160+600 '15  16  17  18  19  20  21' -annotate +160+660 '22  23  24  25  26  27  28' \
      -annotate +160+720 '29  30  31' \
    -font "$fonts/InterDisplay-Light.otf" -pointsize 38 -annotate +1950+560 'Breathe out.' \
    -font "$fonts/Inter-Regular.otf" -pointsize 22 -annotate +1950+620 'Made with a calm hand' \
    -depth 8 "PNG32:$out"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# One timed run: "wall_ms cpu_ms max_rss_kib" (GNU time, so the child's CPU and memory are its own).
timed() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null
  awk '{printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, $4}' "$work/time"
}
export -f imagemagick
export W H convert grain fonts

# Warm the caches (fonts, binaries) once each, untimed.
imagemagick "$work/peer.png"
"$pallimar" --export 2026-12-16 "$work/pallimar.png"

: >"$work/ours"
: >"$work/peer"
for ((i = 0; i < runs; i++)); do
  timed "$pallimar" --export 2026-12-16 "$work/pallimar.png" >>"$work/ours"
  timed bash -c 'imagemagick "$0"' "$work/peer.png" >>"$work/peer"
done
column() { cut -d' ' -f"$2" "$1" | median; }
report() {
  printf '%-20s median %6d ms wall %6d ms CPU  peak RSS %4d MiB  %9d bytes\n' "$1" "$(column "$2" 1)" \
    "$(column "$2" 2)" $(($(column "$2" 3) / 1024)) "$(stat -c %s "$3")"
}
report "pallimar --export" "$work/ours" "$work/pallimar.png"
report "ImageMagick peer" "$work/peer" "$work/peer.png"
awk -v pw="$(column "$work/peer" 1)" -v ow="$(column "$work/ours" 1)" -v pc="$(column "$work/peer" 2)" \
  -v oc="$(column "$work/ours" 2)" 'BEGIN { printf "pallimar is %.1fx faster in wall time, %.1fx in CPU time\n", pw / ow, pc / oc }'
