#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them for a while, starting from its committed
# corpus. Findings (crash-*, timeout-*, oom-*, leak-*) and the grown corpus stay in
# BUILD_DIR/fuzz/TARGET/. Exits non-zero when the fuzzer found something.
#
# Usage: scripts/fuzz.sh TARGET [SECONDS] [BUILD_DIR]
#   TARGET: codec_gif codec_bmp codec_pcx codec_tga codec_ras codec_png codec_jpeg
#           codec_tiff codec_j2k encoder_options encoder_pattern persistence
#   SECONDS: how long to fuzz (default 600); BUILD_DIR: default build-fuzz
# FUZZ_JOBS sets the build's parallel jobs (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [BUILD_DIR]}
seconds=${2:-600}
build=${3:-$root/build-fuzz}

case $target in
codec_gif) seeds=$root/components/codec/fuzz/corpus ;;
codec_*) seeds=$root/components/codec/fuzz/readers/${target#codec_} ;;
encoder_*) seeds=$root/components/encoder/fuzz/${target#encoder_} ;;
persistence) seeds=$root/controls/common/fuzz/corpus ;;
*)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac
[ -d "$seeds" ] || { echo "no corpus folder $seeds" >&2; exit 2; }

if ! command -v clang++ >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
        exec sudo "$0" "$@"
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVO_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target "${target}_fuzzer" --parallel "${FUZZ_JOBS:-4}"

work=$build/fuzz/$target
mkdir -p "$work/corpus" "$work/registry"
chmod 700 "$work/registry"
# A private registry; the persistence target loads the view library from the program folder.
export COMLITE_REGISTRY_DIR=$work/registry QUARVO_BIN_DIR=$build/bin QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec nice "$build/tests/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$seeds"
