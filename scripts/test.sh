#!/usr/bin/env bash
# Installs, builds and runs every test.  ZK_SANITIZE=1 uses the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=$(scripts/build.sh | tail -n 1)
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
