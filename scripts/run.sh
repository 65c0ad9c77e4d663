#!/usr/bin/env bash
# Installs, builds and runs the main job: English in, Japanese out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh >/dev/null
if [ $# -eq 0 ]; then set -- "This is a pen."; fi
exec build/tools/zembrik-translate/zembrik-translate "$@"
