#!/usr/bin/env bash
# Converts several GIFs through the real main window (offscreen, this build's window_driver)
# once with the components of this build and once with those of another program folder, and
# compares every file byte for byte: PNG sequences with effects neutral and not, trimmed
# ranges and another output size, and video runs' temporary bitmaps and MP4 files. Exits
# non-zero on the first difference.
# Usage: scripts/compare-output.sh OTHER_PROGRAM_FOLDER [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
other=$(cd "${1:?usage: compare-output.sh OTHER_PROGRAM_FOLDER [BUILD_DIR]}" && pwd)
build=${2:-$root/build}
cmake --build "$build" --target window_driver >/dev/null
bin=$(cd "$build/bin" && pwd)
data=$root/tests/data/gif

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$work/registry-this" "$work/registry-other"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
COMLITE_REGISTRY_DIR=$work/registry-this "$root/scripts/register.sh" "$bin" >/dev/null
COMLITE_REGISTRY_DIR=$work/registry-other "$root/scripts/register.sh" "$other" >/dev/null

clip=$work/clip.gif
ffmpeg -v error -f lavfi -i testsrc2=size=480x360:rate=25 -frames:v 40 -y "$clip"

png=9
mp4=5
# name, GIF, format index, effects, range, output size (see window_driver.cpp)
cases=(
    "clip-neutral|$clip|$png|||"
    "clip-effects-trimmed|$clip|$png|0=30,1=-20,2=-40,3=25,4=-20,6=35,7=15,8=10 b3 b1|5-31|"
    "clip-resized|$clip|$png|2=60 b2||320x200"
    "chi-neutral|$data/chi.gif|$png|||"
    "chi-effects-trimmed|$data/chi.gif|$png|1=40,5=60,8=30 b2|3-9|"
    "dispose-prev|$data/dispose_prev.gif|$png|0=-25 b1||"
    "dispose-bgnd-trimmed|$data/dispose_bgnd_transparency.gif|$png||2-3|"
    "clip-video|$clip|$mp4|||"
    "clip-video-effects-trimmed|$clip|$mp4|0=30,2=-40,7=15 b3|3-38|"
    "chi-video-effects|$data/chi.gif|$mp4|3=-60,4=80,8=20||"
)

run() { # run REGISTRY PROGRAM_FOLDER OUT GIF FORMAT EFFECTS RANGE SIZE
    mkdir -p "$3/files" "$3/bitmaps"
    COMLITE_REGISTRY_DIR=$1 WINDOW_DRIVER_EFFECTS=$6 WINDOW_DRIVER_RANGE=$7 \
        WINDOW_DRIVER_SIZE=$8 WINDOW_DRIVER_KEEP_BITMAPS=$3/bitmaps \
        "$bin/window_driver" "$2" "$4" "$5" "$3/files" >/dev/null 2>"$3.stderr.txt"
}

for entry in "${cases[@]}"; do
    IFS='|' read -r name gif format effects range size <<<"$entry"
    run "$work/registry-this" "$bin" "$work/$name/this" "$gif" "$format" "$effects" "$range" "$size"
    run "$work/registry-other" "$other" "$work/$name/other" "$gif" "$format" "$effects" "$range" \
        "$size"
    files=$(find "$work/$name/this" -type f | wc -l)
    if ! diff -r "$work/$name/this" "$work/$name/other" >/dev/null; then
        echo "$name: the files differ" >&2
        diff -rq "$work/$name/this" "$work/$name/other" >&2 || true
        exit 1
    fi
    if [ "$files" -eq 0 ] || grep -q message "$work/$name/this.stderr.txt"; then
        echo "$name: no files or a message" >&2
        cat "$work/$name/this.stderr.txt" >&2
        exit 1
    fi
    echo "$name: $files files identical"
done
