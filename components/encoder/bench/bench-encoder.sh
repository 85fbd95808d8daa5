#!/usr/bin/env bash
# Speed of the encoder core against the `ffmpeg` program on the same numbered bitmaps
# (300 frames of 480 x 360 by default) with the same options, measured side by side in
# one run. Prints the ratio (our time / ffmpeg's time, best of the repetitions) per case
# and exits non-zero when a ratio is above the limit.
#
#   components/encoder/bench/bench-encoder.sh [BUILD_DIR]
# Environment: FRAMES (300), SIZE (480x360), REPEAT (5), LIMIT (1.1).
set -euo pipefail

build=${1:-build}
frames=${FRAMES:-300}
size=${SIZE:-480x360}
repeat=${REPEAT:-5}
limit=${LIMIT:-1.1}

cmake --build "$build" --target encoder_bench_tool >/dev/null
tool=$build/bin/encoder_bench_tool

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/in"
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$frames" \
    -pix_fmt bgr24 "$work/in/%d.bmp"

seconds_of() {  # runs the command, prints its wall time in seconds
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' 
}

min_of() { printf '%s\n' "$@" | sort -g | head -n1; }

status=0
run_case() {  # name, extension, options shared by both, extra ffmpeg options
    local name=$1 ext=$2 options=$3 extra=$4
    local ours=() theirs=()
    for ((i = 0; i < repeat; i++)); do
        ours+=("$(seconds_of "$tool" "$work/in/%d.bmp" "-r 25" "$work/ours.$ext" "$options")")
        # shellcheck disable=SC2086  # the option string is split into words on purpose
        theirs+=("$(seconds_of ffmpeg -nostdin -v error -y -r 25 -i "$work/in/%d.bmp" \
            $options $extra "$work/theirs.$ext")")
    done
    local best_ours best_theirs ratio
    best_ours=$(min_of "${ours[@]}")
    best_theirs=$(min_of "${theirs[@]}")
    ratio=$(awk -v a="$best_ours" -v b="$best_theirs" 'BEGIN { print a / b }')
    printf '%-14s ours %.3f s  ffmpeg %.3f s  ratio %.3f (limit %s)\n' \
        "$name" "$best_ours" "$best_theirs" "$ratio" "$limit"
    if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
        status=1
    fi
}

echo "$frames frames of $size, best of $repeat runs each"
# ffmpeg would pick 4:4:4 for H.264 from RGB input; the encoder writes 4:2:0, so ask for it.
run_case "libx264 MP4" mp4 " -an  -aspect 4:3 -vb 1200k -vcodec libx264 -s $size " "-pix_fmt yuv420p"
run_case "mpeg4 AVI" avi " -an  -aspect 4:3 -vb 1200k -vcodec mpeg4 -s $size " ""
exit $status
