#!/usr/bin/env bash
# Times our GIF encoder (bench/gif_encode_frames, a whole program: read the BMP frames, reduce
# each to 256 colours with Floyd-Steinberg through the animation builder, write the GIF)
# against ImageMagick's `convert FRAMES -dither FloydSteinberg -colors 256 OUT.gif` on the
# same frames, in alternating runs, and prints the median wall time per frame of each.
# The frames are real movie frames: corpus movies rendered by our player (tools/swfrender)
# at 550x400 and 1920x1080 - a photographic zoom (four frames of acid-large) and four
# frames of flat shapes, gradients, filters and blending.
# Usage: bench/gif_vs_imagemagick.sh [runs]   (default 9; needs a release build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
tool=build/release/bench/gif_encode_frames
render=build/release/tools/swfrender
if [ ! -x "$tool" ] || [ ! -x "$render" ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j4 --target gif_encode_frames swfrender >/dev/null
fi
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed"; exit 1; }

corpus=../shared/corpus/dev/ruffle
# movie, frame
frames_wanted=(
  "from_shumway/acid/acid-large/movie.swf 100"
  "from_shumway/acid/acid-large/movie.swf 200"
  "from_shumway/acid/acid-large/movie.swf 300"
  "from_shumway/acid/acid-large/movie.swf 400"
  "visual/simple_shapes/gradients/gradients/movie.swf 1"
  "visual/filters/bevel/movie.swf 1"
  "visual/blend_modes/screen/movie.swf 1"
  "from_shumway/gradient/movie.swf 1"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

compare() {
  local w=$1 h=$2 frames=() k=0
  for entry in "${frames_wanted[@]}"; do
    set -- $entry  # movie, frame
    k=$((k + 1))
    local f="$work/frame${k}_${w}x${h}.bmp"
    "$render" "$corpus/$1" "$f" --frames "$2" --size "${w}x${h}"
    frames+=("$f")
  done
  local n=${#frames[@]} ours=() theirs=()
  "$tool" "$work/ours.gif" "${frames[@]}"  # warm-up
  convert "${frames[@]}" -dither FloydSteinberg -colors 256 "$work/im.gif"
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(now_ns); "$tool" "$work/ours.gif" "${frames[@]}"; t1=$(now_ns)
    ours+=($(( (t1 - t0) / 1000 )))
    t0=$(now_ns); convert "${frames[@]}" -dither FloydSteinberg -colors 256 "$work/im.gif"; t1=$(now_ns)
    theirs+=($(( (t1 - t0) / 1000 )))
  done
  local a b
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${theirs[@]}" | median)
  printf '%-10s %d frames   ours %7.1f ms/frame   ImageMagick %7.1f ms/frame   ImageMagick / ours %.2f\n' \
    "${w}x${h}" "$n" "$(echo "$a / 1000 / $n" | bc -l)" "$(echo "$b / 1000 / $n" | bc -l)" "$(echo "$b / $a" | bc -l)"
}

echo "Median of $runs alternating runs, whole programs (read BMP frames, 256 colours, Floyd-Steinberg, write GIF)"
compare 550 400
compare 1920 1080
