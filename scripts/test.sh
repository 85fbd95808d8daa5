#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: once with a plain build and once
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

"$root/scripts/check-format.sh"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" --timeout 600

if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
    BUILD_TYPE=Debug "$root/scripts/build.sh" "$root/build-asan" -DQUARVO_SANITIZE=ON
    # LeakSanitizer's exit-time tracer now and then crashes on a loaded machine ("Tracer
    # caught signal 11") after a test has passed; a test that fails twice still fails.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs" --timeout 900 \
        --repeat until-pass:2
fi
