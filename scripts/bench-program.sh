#!/usr/bin/env bash
# The whole program at work: a 300-frame 480 x 360 GIF converted through the real main window
# (offscreen) (a) to MP4 H.264 1200 kbps at the GIF's size and (b) to a PNG image sequence,
# each against the ffmpeg program doing the same job on the same GIF, plus ImageMagick's
# -coalesce to PNG. The jobs run interleaved, one of each per round, so that the load of a
# shared machine falls on all of them alike; each is reported as its best and median time and
# the range over the rounds, and the ratios are of the best times (of the medians in
# brackets). The window's time runs from the click on "Convert Now" to the completion dialog
# (as window_driver prints it); the other programs' time is their whole process. Peak
# resident memory comes from /usr/bin/time -v; the window's is also measured for a GIF of
# half the frames, to show whether it grows with the number of frames.
# Usage: scripts/bench-program.sh [BUILD_DIR] [RUNS]
#   BIN_DIR=FOLDER        measure the program folder FOLDER instead of BUILD_DIR/bin (no build)
#   BEFORE_BIN_DIR=FOLDER also measure the program folder FOLDER, interleaved, as "before"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
if [ -z "${BIN_DIR:-}" ]; then
    cmake --build "$build" --target window_driver >/dev/null
fi
bin=$(cd "${BIN_DIR:-$build/bin}" && pwd)
before=${BEFORE_BIN_DIR:+$(cd "$BEFORE_BIN_DIR" && pwd)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# Each program folder gets its own registry, as each would on its own machine.
registry() { echo "$work/registry-$(echo "$1" | md5sum | cut -c1-8)"; }
for folder in "$bin" ${before:+"$before"}; do
    mkdir -p "$(registry "$folder")"
    COMLITE_REGISTRY_DIR=$(registry "$folder") "$root/scripts/register.sh" "$folder" >/dev/null
done

gif=$work/clip.gif
half=$work/half.gif
ffmpeg -v error -f lavfi -i testsrc2=size=480x360:rate=25 -frames:v 300 -y "$gif"
ffmpeg -v error -f lavfi -i testsrc2=size=480x360:rate=25 -frames:v 150 -y "$half"

declare -A times peaks
# Runs one job once in a fresh output folder: measure NAME command...; appends its time in
# ms to times[NAME] and keeps the largest peak RSS in peaks[NAME].
measure() {
    local name=$1
    shift
    rm -rf "$work/out" && mkdir "$work/out"
    local start=$(date +%s%N)
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
        cat "$work/stderr.txt" >&2
        exit 1
    }
    local ms=$((($(date +%s%N) - start) / 1000000))
    if [[ $name == *window* ]]; then
        ms=$(sed -n 's/.* files, \([0-9]*\) ms$/\1/p' "$work/stdout.txt")
    fi
    local kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    times[$name]="${times[$name]:-} $ms"
    if [ "$kb" -gt "${peaks[$name]:-0}" ]; then peaks[$name]=$kb; fi
}

# Puts the window_driver command of a program folder into the array cmd:
# window FOLDER GIF FORMAT_INDEX
window() {
    cmd=(env "COMLITE_REGISTRY_DIR=$(registry "$1")" "$1/window_driver" "$1" "$2" "$3" "$work/out")
}

for _ in $(seq "$runs"); do
    window "$bin" "$gif" 5 && measure "mp4 window" "${cmd[@]}"
    if [ -n "$before" ]; then window "$before" "$gif" 5 && measure "mp4 window before" "${cmd[@]}"; fi
    measure "mp4 ffmpeg" ffmpeg -v error -i "$gif" -c:v libx264 -b:v 1200k -r 25 \
        -pix_fmt yuv420p -an "$work/out/clip.mp4"
    window "$bin" "$gif" 9 && measure "png window" "${cmd[@]}"
    png_files=$(find "$work/out" -type f | wc -l)
    if [ -n "$before" ]; then window "$before" "$gif" 9 && measure "png window before" "${cmd[@]}"; fi
    measure "png ffmpeg" ffmpeg -v error -i "$gif" "$work/out/%d.png"
    measure "png ImageMagick" convert "$gif" -coalesce "$work/out/%d.png"
done
window "$bin" "$half" 9 && measure "png window half" "${cmd[@]}"
rm -rf "$work/out" && mkdir "$work/out"
window "$bin" "$gif" 5 && "${cmd[@]}" >/dev/null 2>&1
probe=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries \
    stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$work/out/clip.MP4")

sorted() { tr ' ' '\n' <<<"${times[$1]}" | sed '/^$/d' | sort -n; }
best() { sorted "$1" | head -1; }
median() { sorted "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
worst() { sorted "$1" | tail -1; }
row() { printf "%-26s %6d ms %6d ms  %5d to %5d %8.1f MB\n" "$1" "$(best "$1")" "$(median "$1")" \
    "$(best "$1")" "$(worst "$1")" "$(awk -v k="${peaks[$1]}" 'BEGIN { print k / 1024 }')"; }
# ratio A B: of the best times, and of the medians in brackets
ratio() { awk -v a="$(best "$1")" -v b="$(best "$2")" -v c="$(median "$1")" -v d="$(median "$2")" \
    'BEGIN { printf "%.2f (%.2f)", a / b, c / d }'; }

echo "300 frames 480x360 GIF; $runs interleaved rounds"
echo "MP4 written by the window: $probe (codec,width,height,frames); PNG files: $png_files"
printf "%-26s %9s %9s  %14s %11s\n" job best median range "peak RSS"
for job in "mp4 window" "mp4 window before" "mp4 ffmpeg" "png window" "png window before" \
    "png ffmpeg" "png ImageMagick"; do
    [ -n "${times[$job]:-}" ] && row "$job"
done
printf "window to PNG, 150 frames: peak RSS %.1f MB\n" \
    "$(awk -v k="${peaks["png window half"]}" 'BEGIN { print k / 1024 }')"
echo "ratios: MP4 window/ffmpeg $(ratio "mp4 window" "mp4 ffmpeg") (goal <= 1.3)," \
    "PNG window/ffmpeg $(ratio "png window" "png ffmpeg") (goal <= 1.2)," \
    "ImageMagick/window $(ratio "png ImageMagick" "png window") (goal >= 4)"
if [ -n "$before" ]; then
    echo "before: MP4 window/ffmpeg $(ratio "mp4 window before" "mp4 ffmpeg")," \
        "PNG window/ffmpeg $(ratio "png window before" "png ffmpeg")," \
        "ImageMagick/window $(ratio "png ImageMagick" "png window before")"
fi
