#!/usr/bin/env bash
# Registers every control and component library of a program folder, as an installer would.
# Usage: register.sh PROGRAM_FOLDER [-u]   (-u removes the registrations)
set -euo pipefail
bin=${1:?usage: register.sh PROGRAM_FOLDER [-u]}
shift
libs=()
for name in QuarvoImageTransform QuarvoImageView QuarvoImagePaint QuarvoImageUtility \
    QuarvoImageConvert ImageCodec ActiveFFmpegControls; do
    if [ -f "$bin/$name.so" ]; then
        libs+=("$bin/$name.so")
    fi
done
if [ ${#libs[@]} -gt 0 ]; then
    "$bin/quarvo-regsvr" "$@" "${libs[@]}"
fi
