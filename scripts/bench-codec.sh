#!/usr/bin/env bash
# Decoding every frame of a long GIF with the codec against `ffmpeg -i FILE -f null -` on
# the same file, measured side by side in one run. Prints the ratio codec / ffmpeg (best of
# several runs each) and exits non-zero when it is above 1.0.
# Usage: scripts/bench-codec.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
cmake --build "$build" --target codec_gif_decode_all >/dev/null
decoder=$build/bin/codec_gif_decode_all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gif=$work/long.gif
ffmpeg -v error -f lavfi -i testsrc2=size=480x360:rate=25:duration=12 -y "$gif"

now_ns() { date +%s%N; }
best_codec=
best_ffmpeg=
for _ in $(seq "$runs"); do
    start=$(now_ns)
    "$decoder" "$gif" >/dev/null
    elapsed=$(($(now_ns) - start))
    if [ -z "$best_codec" ] || [ "$elapsed" -lt "$best_codec" ]; then best_codec=$elapsed; fi

    start=$(now_ns)
    ffmpeg -v error -i "$gif" -f null - </dev/null
    elapsed=$(($(now_ns) - start))
    if [ -z "$best_ffmpeg" ] || [ "$elapsed" -lt "$best_ffmpeg" ]; then best_ffmpeg=$elapsed; fi
done

frames=$("$decoder" "$gif" | cut -d' ' -f1)
ratio=$(awk -v a="$best_codec" -v b="$best_ffmpeg" 'BEGIN { printf "%.3f", a / b }')
printf 'GIF %s frames 480x360: codec %.1f ms, ffmpeg %.1f ms, ratio %s\n' \
    "$frames" "$(awk -v a="$best_codec" 'BEGIN { print a / 1e6 }')" \
    "$(awk -v b="$best_ffmpeg" 'BEGIN { print b / 1e6 }')" "$ratio"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.0) }'
