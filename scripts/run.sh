#!/usr/bin/env bash
# Installs, builds and runs the main job: English in, Japanese out.
#   scripts/run.sh [OPTION]... [SENTENCE]...
# Without sentences the lines of standard input are translated.  The options
# are zembrik-translate's (scripts/run.sh --help lists them).  It runs in the
# caller's folder, so relative file and dictionary paths work.  When no
# source file has changed since its last build it starts the translator at
# once; otherwise it installs the packages that are missing and builds,
# showing the build's progress on standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
translate=$root/build/tools/zembrik-translate/zembrik-translate
stamp=$root/build/.run-sh-built
# ninja's own no-op check re-runs CMake's glob check, half a second; a
# look at the files' times is a few milliseconds.
changed() {
  [ -n "$(find "$root" \( -path "$root/.git" -o -path "$root/build*" \) -prune -o \
          -newer "$stamp" -print -quit 2>/dev/null)" ]
}
if [ ! -x "$translate" ] || [ ! -f "$stamp" ] || changed; then
  "$root/scripts/install-deps.sh" >&2
  if [ -x "$translate" ]; then
    echo "run.sh: bringing $root/build up to date" >&2
  else
    echo "run.sh: building in $root/build (the first build takes some minutes)" >&2
  fi
  mkdir -p "$root/build"
  touch "$stamp.new"   # before the build: a file changed during it counts as changed
  if ! "$root/scripts/build.sh" >&2; then
    echo "run.sh: the build failed (the messages above)" >&2
    exit 2
  fi
  mv "$stamp.new" "$stamp"
fi
exec "$translate" "$@"
