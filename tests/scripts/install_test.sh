#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, the prefix then moved elsewhere:
# the installed zembrik-translate translates, and a headless zembrik-ej
# started there on an empty configuration folder answers zembrik-client the
# same, and ends on SIGTERM with status 0.  Usage: install_test.sh BUILD_DIR
set -u
build=$1
root=$(mktemp -d /tmp/zk-install-XXXXXX)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$root/first" >"$root/install.log" 2>&1 \
  || fail "cmake --install failed: $(cat "$root/install.log")"
mv "$root/first" "$root/prefix"
prefix=$root/prefix
for f in bin/zembrik-ej bin/zembrik-client bin/zembrik-translate bin/zembrik-dict \
         share/zembrik/engine/EJMAP share/zembrik/resources/dialogs.txt \
         share/zembrik/resources/bitmaps/TR_BTN1.xpm share/zembrik/doruvuro.hlp/index.html \
         share/applications/zembrik-ej.desktop share/man/man1/zembrik-ej.1 \
         share/man/man1/zembrik-client.1 share/man/man1/zembrik-translate.1 \
         share/man/man1/zembrik-dict.1; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -L "$prefix/share/zembrik/engine" ] && fail "the engine directory is a link into the build"

sentence="This is a pen."
expected=$("$prefix/bin/zembrik-translate" "$sentence") || fail "zembrik-translate failed"
[ -n "$expected" ] || fail "zembrik-translate answered nothing"
LC_ALL=C grep -q '[A-Za-z]' <<<"$expected" && fail "not translated: $expected"

mkdir -p "$root/config" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
export XDG_CONFIG_HOME=$root/config XDG_RUNTIME_DIR=$root/runtime TMPDIR=$root/tmp
unset QT_QPA_PLATFORM
"$prefix/bin/zembrik-ej" --headless /MODE=SERVER 2>"$root/server.err" &
server=$!
for _ in $(seq 600); do
  [ -S "$root/runtime/Zembrik-EJ.sock" ] && break
  kill -0 "$server" 2>/dev/null || fail "the server ended: $(cat "$root/server.err")"
  sleep 0.1
done
answer=$("$prefix/bin/zembrik-client" --timeout 60 "$sentence") \
  || fail "zembrik-client failed: $(cat "$root/server.err")"
[ "$answer" = "$expected" ] || fail "the server answered '$answer', the translator '$expected'"
grep -q "^KEJ=$prefix/share/zembrik/engine\$" "$root/config/zembrik/DORUVURO.INI" \
  || fail "the first start did not name the installed engine: $(cat "$root/config/zembrik/DORUVURO.INI")"
kill -TERM "$server"
wait "$server"
status=$?
server=
[ "$status" -eq 0 ] || fail "the server ended with $status: $(cat "$root/server.err")"
exit 0
