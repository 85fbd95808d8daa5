#!/usr/bin/env bash
# The whole program at work: an animated GIF converted through the real main window
# (offscreen) (a) to MP4 H.264 1200 kbps at the GIF's size and (b) to a PNG image sequence,
# each against the ffmpeg program doing the same job on the same GIF, for each size of a
# sweep. The jobs run interleaved, one of each per round, so that the load of a shared
# machine falls on all of them alike; each is reported as its best and median time and the
# range over the rounds, and the ratios are of the best times (of the medians in brackets).
# The window's time runs from the click on "Convert Now" to the completion dialog (as
# window_driver prints it); the other programs' time is their whole process. Peak resident
# memory comes from /usr/bin/time -v and is reported with its ratio to the ffmpeg program's.
# The GIFs are ffmpeg's testsrc2 pattern; the largest size (2000x2000) also carries noise,
# which makes the heaviest frames, for the memory measure.
# At 480x360, ImageMagick's -coalesce to PNG is measured too, and the window's peak
# memory for a GIF of half the frames, to show whether it grows with the number of frames.
# Usage: scripts/bench-program.sh [BUILD_DIR] [RUNS]
#   SIZES="WxH ..."       the sizes measured (default: 480x360 960x540 1280x720 1920x1080
#                         2000x2000); e.g. SIZES=1920x1080 scripts/bench-program.sh build 1
#                         for a quick look
#   FRAMES=N              frames of each GIF (default 200)
#   JOBS="mp4 png"        the jobs measured (default both)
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

sizes=${SIZES:-480x360 960x540 1280x720 1920x1080 2000x2000}
frames=${FRAMES:-200}
jobs=${JOBS:-mp4 png}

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

# The test GIF of a size: make_gif WxH FRAMES FILE
make_gif() {
    local filter=testsrc2=size=$1:rate=25
    if [ "$1" = 2000x2000 ]; then filter+=",noise=alls=6:allf=t"; fi
    ffmpeg -v error -f lavfi -i "$filter" -frames:v "$2" -y "$3"
}

sorted() { tr ' ' '\n' <<<"${times[$1]}" | sed '/^$/d' | sort -n; }
best() { sorted "$1" | head -1; }
median() { sorted "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
worst() { sorted "$1" | tail -1; }
megabytes() { awk -v k="${peaks[$1]}" 'BEGIN { printf "%.1f", k / 1024 }'; }
row() { printf "%-34s %6d ms %6d ms  %5d to %5d %8s MB\n" "$1" "$(best "$1")" "$(median "$1")" \
    "$(best "$1")" "$(worst "$1")" "$(megabytes "$1")"; }
# ratio A B: of the best times, and of the medians in brackets
ratio() { awk -v a="$(best "$1")" -v b="$(best "$2")" -v c="$(median "$1")" -v d="$(median "$2")" \
    'BEGIN { printf "%.2f (%.2f)", a / b, c / d }'; }
memory_ratio() { awk -v a="${peaks[$1]}" -v b="${peaks[$2]}" 'BEGIN { printf "%.2f", a / b }'; }

summary=()
for size in $sizes; do
    gif=$work/$size/clip.gif
    mkdir -p "$work/$size"
    make_gif "$size" "$frames" "$gif"
    for _ in $(seq "$runs"); do
        if [[ " $jobs " == *" mp4 "* ]]; then
            window "$bin" "$gif" 5 && measure "$size mp4 window" "${cmd[@]}"
            if [ -n "$before" ]; then
                window "$before" "$gif" 5 && measure "$size mp4 window before" "${cmd[@]}"
            fi
            measure "$size mp4 ffmpeg" ffmpeg -v error -i "$gif" -c:v libx264 -b:v 1200k -r 25 \
                -pix_fmt yuv420p -an "$work/out/clip.mp4"
        fi
        if [[ " $jobs " == *" png "* ]]; then
            window "$bin" "$gif" 9 && measure "$size png window" "${cmd[@]}"
            png_files=$(find "$work/out" -type f | wc -l)
            if [ -n "$before" ]; then
                window "$before" "$gif" 9 && measure "$size png window before" "${cmd[@]}"
            fi
            measure "$size png ffmpeg" ffmpeg -v error -i "$gif" "$work/out/%d.png"
            if [ "$size" = 480x360 ]; then
                measure "$size png ImageMagick" convert "$gif" -coalesce "$work/out/%d.png"
            fi
        fi
    done

    echo "$frames frames $size GIF; $runs interleaved rounds"
    if [[ " $jobs " == *" mp4 "* ]]; then
        rm -rf "$work/out" && mkdir "$work/out"
        window "$bin" "$gif" 5 && "${cmd[@]}" >/dev/null 2>&1
        probe=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries \
            stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$work/out/clip.MP4")
        echo "MP4 written by the window: $probe (codec,width,height,frames)"
    fi
    if [[ " $jobs " == *" png "* ]]; then
        echo "PNG files written by the window: $png_files"
    fi
    printf "%-34s %9s %9s  %14s %11s\n" job best median range "peak RSS"
    for job in "mp4 window" "mp4 window before" "mp4 ffmpeg" "png window" "png window before" \
        "png ffmpeg" "png ImageMagick"; do
        [ -n "${times[$size $job]:-}" ] && row "$size $job"
    done
    for kind in mp4 png; do
        [ -n "${times[$size $kind window]:-}" ] || continue
        goal=1.3
        [ $kind = png ] && goal=1.2
        line="$size $kind: window/ffmpeg $(ratio "$size $kind window" "$size $kind ffmpeg")"
        line+=" (goal <= $goal), memory $(memory_ratio "$size $kind window" "$size $kind ffmpeg")"
        line+=" (goal <= 1.3)"
        if [ -n "$before" ]; then
            line+="; before $(ratio "$size $kind window before" "$size $kind ffmpeg"), memory"
            line+=" $(memory_ratio "$size $kind window before" "$size $kind ffmpeg")"
        fi
        summary+=("$line")
    done
    if [ -n "${times[$size png ImageMagick]:-}" ]; then
        summary+=("$size png: ImageMagick/window $(ratio "$size png ImageMagick" "$size png window") (goal >= 4)")
        half=$work/$size/half.gif
        make_gif "$size" $((frames / 2)) "$half"
        window "$bin" "$half" 9 && measure "$size png window half" "${cmd[@]}"
        printf "window to PNG, %d frames: peak RSS %s MB\n" $((frames / 2)) \
            "$(megabytes "$size png window half")"
    fi
    echo
done
echo "ratios of the best times (of the medians), peak memory ratios:"
printf '%s\n' "${summary[@]}"
