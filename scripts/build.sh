#!/usr/bin/env bash
# Configures and builds.  ZK_SANITIZE=1 builds the ASan/UBSan configuration in build-san/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ZK_SANITIZE:-0}" = 1 ]; then dir=build-san; san=ON; else dir=build; san=OFF; fi
cmake -S . -B "$dir" -G Ninja -DZK_SANITIZE=$san >/dev/null
cmake --build "$dir" -j "${ZK_JOBS:-$(nproc)}"
echo "$dir"
