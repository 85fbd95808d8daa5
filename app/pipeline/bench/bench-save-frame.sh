#!/usr/bin/env bash
# The per-frame cost of saving GIF frames through the frame pipeline (decode, neutral
# adjustments, view update, BMP write) against the ffmpeg program decoding the same GIF and
# writing every frame as a BMP file, side by side in one run (best of several runs each).
# Prints both costs per frame and the ratio pipeline / ffmpeg.
# Usage: app/pipeline/bench/bench-save-frame.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
cmake --build "$build" --target pipeline_save_frame_bench >/dev/null
bench=$build/bin/pipeline_save_frame_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export COMLITE_REGISTRY_DIR=$work/registry XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$COMLITE_REGISTRY_DIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
gif=$work/clip.gif
ffmpeg -v error -f lavfi -i testsrc2=size=480x360:rate=25:duration=8 -y "$gif"

now_ns() { date +%s%N; }
best_pipeline=
best_ffmpeg=
frames=0
for _ in $(seq "$runs"); do
    rm -rf "$work/p" "$work/f" && mkdir "$work/p" "$work/f"
    start=$(now_ns)
    frames=$("$bench" "$gif" "$work/p")
    elapsed=$(($(now_ns) - start))
    if [ -z "$best_pipeline" ] || [ "$elapsed" -lt "$best_pipeline" ]; then best_pipeline=$elapsed; fi

    start=$(now_ns)
    ffmpeg -v error -i "$gif" "$work/f/%d.bmp" </dev/null
    elapsed=$(($(now_ns) - start))
    if [ -z "$best_ffmpeg" ] || [ "$elapsed" -lt "$best_ffmpeg" ]; then best_ffmpeg=$elapsed; fi
done

written=$(find "$work/f" -name '*.bmp' | wc -l)
[ "$written" -eq "$frames" ] || { echo "ffmpeg wrote $written frames, the pipeline $frames" >&2; exit 1; }
awk -v p="$best_pipeline" -v f="$best_ffmpeg" -v n="$frames" 'BEGIN {
    printf "%d frames 480x360: pipeline %.2f ms/frame, ffmpeg %.2f ms/frame, ratio %.2f\n",
        n, p / n / 1e6, f / n / 1e6, p / f }'
