#!/usr/bin/env bash
# Times the frame resize (bench/resize_frame, a whole program: read BMP, resize, write BMP)
# against ImageMagick's `convert -filter Triangle -resize` on the same 1920x1080 frame, in
# alternating runs, and prints the median wall time of each.
# Usage: bench/resize_vs_imagemagick.sh [runs]   (default 15; needs a release build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
tool=build/release/bench/resize_frame
if [ ! -x "$tool" ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j4 --target resize_frame >/dev/null
fi
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A frame with detail everywhere, written once as a 24-bit BMP.
convert -size 1920x1080 gradient:navy-orange \( -size 1920x1080 xc: +noise Random -colorspace gray \) \
  -compose overlay -composite -type TrueColor "BMP3:$work/frame.bmp"

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

compare() {
  local label=$1 w=$2 h=$3
  local ours=() theirs=()
  "$tool" "$work/frame.bmp" "$work/ours.bmp" "$w" "$h"  # warm-up
  convert "$work/frame.bmp" -filter Triangle -resize "${w}x${h}!" "BMP3:$work/im.bmp"
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(now_ns); "$tool" "$work/frame.bmp" "$work/ours.bmp" "$w" "$h"; t1=$(now_ns)
    ours+=($(( (t1 - t0) / 1000 )))
    t0=$(now_ns); convert "$work/frame.bmp" -filter Triangle -resize "${w}x${h}!" "BMP3:$work/im.bmp"; t1=$(now_ns)
    theirs+=($(( (t1 - t0) / 1000 )))
  done
  local a b
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${theirs[@]}" | median)
  printf '%-22s ours %7.1f ms   ImageMagick %7.1f ms   ratio %.2f\n' "$label" \
    "$(echo "$a / 1000" | bc -l)" "$(echo "$b / 1000" | bc -l)" "$(echo "$a / $b" | bc -l)"
}

echo "1920x1080 frame, median of $runs alternating runs (whole programs: read, resize, write)"
compare "50% (960x540)" 960 540
compare "200% (3840x2160)" 3840 2160
