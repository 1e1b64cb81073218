#!/usr/bin/env bash
# Installs what is missing, builds, and runs corvane with the given flags.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
exec "$here/../build/bin/corvane" "$@"
