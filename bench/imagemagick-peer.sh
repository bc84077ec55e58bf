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
    "$out"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timed() { # prints milliseconds
  local start end
  start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# Warm the caches (fonts, binaries) once each, untimed.
imagemagick "$work/peer.png"
"$pallimar" --export 2026-12-16 "$work/pallimar.png"

ours=() peers=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(timed "$pallimar" --export 2026-12-16 "$work/pallimar.png")")
  peers+=("$(timed imagemagick "$work/peer.png")")
done
our_ms=$(printf '%s\n' "${ours[@]}" | median)
peer_ms=$(printf '%s\n' "${peers[@]}" | median)
printf 'pallimar --export   median %6d ms  (runs: %s)  %d bytes\n' "$our_ms" "${ours[*]}" "$(stat -c %s "$work/pallimar.png")"
printf 'ImageMagick peer    median %6d ms  (runs: %s)  %d bytes\n' "$peer_ms" "${peers[*]}" "$(stat -c %s "$work/peer.png")"
awk -v a="$peer_ms" -v b="$our_ms" 'BEGIN { printf "pallimar is %.1fx faster\n", a / (b > 0 ? b : 1) }'
