#!/usr/bin/env bash
# Installs, builds and runs every test.  ZK_SANITIZE=1 uses the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! scripts/build.sh >"$log" 2>&1; then
  cat "$log" >&2
  echo "test.sh: the build failed (the messages above)" >&2
  exit 2
fi
dir=$(tail -n 1 "$log")
ctest --test-dir "$dir" --output-on-failure -j "${ZK_JOBS:-$(nproc)}"
