#!/usr/bin/env bash
# Installs, builds and runs the main job: English in, Japanese out.
#   scripts/run.sh [OPTION]... [SENTENCE]...
# Without sentences the lines of standard input are translated.  The options
# are zembrik-translate's (scripts/run.sh --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! scripts/build.sh >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (the messages above)" >&2
  exit 2
fi
build/tools/zembrik-translate/zembrik-translate "$@"
