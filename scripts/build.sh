#!/usr/bin/env bash
# Configures and builds.  ZK_SANITIZE=1 builds the ASan/UBSan configuration in build-san/.
# Warnings are errors in both (ZK_WERROR=0 turns that off).
set -euo pipefail
cd "$(dirname "$0")/.."
werror=ON; [ "${ZK_WERROR:-1}" != 0 ] || werror=OFF
# -Werror changes no object, so ccache may reuse one compiled without it (its
# warnings, if it had any, are shown again).
export CCACHE_IGNOREOPTIONS="${CCACHE_IGNOREOPTIONS:+$CCACHE_IGNOREOPTIONS }-Werror"
if [ "${ZK_SANITIZE:-0}" = 1 ]; then dir=build-san; san=ON; else dir=build; san=OFF; fi
cmake -S . -B "$dir" -G Ninja -DZK_SANITIZE=$san -DZK_WERROR=${werror} >/dev/null
cmake --build "$dir" -j "${ZK_JOBS:-$(nproc)}"
echo "$dir"
