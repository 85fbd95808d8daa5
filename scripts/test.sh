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
    # intercept_tls_get_addr=0: the sanitizer runtime of GCC up to 13 takes a dynamic TLS
    # block that happens to start 16 bytes into a page for one with an old glibc header, reads
    # a wrong range from it and LeakSanitizer's exit-time tracer crashes ("Tracer caught
    # signal 11") after a test has passed. Without the interception the tracer still finds
    # those blocks through the thread's own TLS.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
        UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs" --timeout 900
fi
