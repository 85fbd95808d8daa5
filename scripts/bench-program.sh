#!/usr/bin/env bash
# The whole program at work: a 300-frame 480 x 360 GIF converted through the real main window
# (offscreen) (a) to MP4 H.264 at the GIF's size and (b) to a PNG image sequence, each against
# the ffmpeg program doing the same job on the same GIF, plus ImageMagick's -coalesce to PNG,
# side by side in one run (best wall time of RUNS runs each). Prints the times, the ratios and
# the peak resident memory of each (/usr/bin/time -v); the window's memory is also measured
# for a GIF of half the frames, to show whether it grows with the number of frames.
# Usage: scripts/bench-program.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
cmake --build "$build" --target window_driver >/dev/null
bin=$build/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export COMLITE_REGISTRY_DIR=$work/registry XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$COMLITE_REGISTRY_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
"$root/scripts/register.sh" "$bin" >/dev/null

gif=$work/clip.gif
half=$work/half.gif
ffmpeg -v error -f lavfi -i testsrc2=size=480x360:rate=25 -frames:v 300 -y "$gif"
ffmpeg -v error -f lavfi -i testsrc2=size=480x360:rate=25 -frames:v 150 -y "$half"

# Runs a command RUNS times in a fresh output folder; sets best_ms and peak_kb.
measure() {
    best_ms=
    peak_kb=0
    for _ in $(seq "$runs"); do
        rm -rf "$work/out" && mkdir "$work/out"
        /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
            cat "$work/stderr.txt" >&2
            exit 1
        }
        local wall kb
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":");
            s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%d", s * 1000 }' "$work/time.txt")
        kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$best_ms" ] || [ "$wall" -lt "$best_ms" ]; then best_ms=$wall; fi
        if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
    done
}

count() { find "$work/out" -type f | wc -l; }

measure "$bin/window_driver" "$bin" "$gif" 5 "$work/out"
mp4_window=$best_ms mp4_window_kb=$peak_kb
probe=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries \
    stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$work/out/clip.MP4")
measure ffmpeg -v error -i "$gif" -c:v libx264 -b:v 1200k -r 25 -pix_fmt yuv420p -an \
    "$work/out/clip.mp4"
mp4_ffmpeg=$best_ms mp4_ffmpeg_kb=$peak_kb

measure "$bin/window_driver" "$bin" "$gif" 9 "$work/out"
png_window=$best_ms png_window_kb=$peak_kb
png_files=$(count)
measure ffmpeg -v error -i "$gif" "$work/out/%d.png"
png_ffmpeg=$best_ms png_ffmpeg_kb=$peak_kb
measure convert "$gif" -coalesce "$work/out/%d.png"
png_magick=$best_ms png_magick_kb=$peak_kb
measure "$bin/window_driver" "$bin" "$half" 9 "$work/out"
half_window_kb=$peak_kb

echo "300 frames 480x360 GIF; best of $runs runs; wall time of the whole process"
echo "MP4 written by the window: $probe (codec,width,height,frames)"
echo "PNG files written by the window: $png_files"
awk -v mw="$mp4_window" -v mf="$mp4_ffmpeg" -v pw="$png_window" -v pf="$png_ffmpeg" \
    -v pm="$png_magick" -v mwk="$mp4_window_kb" -v mfk="$mp4_ffmpeg_kb" -v pwk="$png_window_kb" \
    -v pfk="$png_ffmpeg_kb" -v pmk="$png_magick_kb" -v hwk="$half_window_kb" 'BEGIN {
    printf "%-32s %9s %12s\n", "job", "time ms", "peak RSS MB"
    printf "%-32s %9d %12.1f\n", "(a) window to MP4 H.264", mw, mwk / 1024
    printf "%-32s %9d %12.1f\n", "(a) ffmpeg to MP4 H.264", mf, mfk / 1024
    printf "%-32s %9d %12.1f\n", "(b) window to PNG sequence", pw, pwk / 1024
    printf "%-32s %9d %12.1f\n", "(b) ffmpeg to PNG sequence", pf, pfk / 1024
    printf "%-32s %9d %12.1f\n", "(b) ImageMagick -coalesce to PNG", pm, pmk / 1024
    printf "window to PNG, 150 frames: peak RSS %.1f MB (300 frames: %.1f MB)\n", hwk / 1024, pwk / 1024
    printf "ratios: MP4 window/ffmpeg %.2f (goal <= 1.5), PNG window/ffmpeg %.2f (goal <= 1.2), ImageMagick/window %.2f (goal >= 4)\n",
        mw / mf, pw / pf, pm / pw }'
