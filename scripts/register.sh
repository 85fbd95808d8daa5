#!/usr/bin/env bash
# Registers every control and component library of a program folder, as an installer would.
set -euo pipefail
bin=${1:?usage: register.sh PROGRAM_FOLDER [-u]}
shift
shopt -s nullglob
libs=("$bin"/Quarvo*.so "$bin"/ImageCodec.so "$bin"/ActiveFFmpegControls.so)
if [ ${#libs[@]} -gt 0 ]; then
    "$bin/quarvo-regsvr" "$@" "${libs[@]}"
fi
