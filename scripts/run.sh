#!/usr/bin/env bash
# Installs what is needed, builds, registers the libraries and starts Plumrose.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
"$root/scripts/register.sh" "$root/build/bin"
exec "$root/build/bin/Plumrose" "$@"
