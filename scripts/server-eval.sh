#!/usr/bin/env bash
# The development lines through the server and through line mode: one poke
# of each set to a server started on a scratch folder (each line a
# paragraph of its own), and zembrik-translate over the same lines; prints
# how many lines give the same Japanese.  The server answers a sentence the
# engine cannot translate with the engine's own text (解析不能, 生成不能)
# where line mode answers its English: such lines are counted apart.  The
# differing lines go to build/eval/<set>.server-diff.  Usage:
#   scripts/server-eval.sh [SET.tsv ...]
set -euo pipefail
cd "$(dirname "$0")/.."
eval_dir=${ZK_EVAL_DIR:-/work/shared/eval}
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=("$eval_dir/dev-simple.tsv" "$eval_dir/dev-general.tsv")
translate=build/tools/zembrik-translate/zembrik-translate
client=build/app/zembrik-client/zembrik-client
server_bin=build/app/zembrik-ej/zembrik-ej
for p in "$translate" "$client" "$server_bin"; do
  [ -x "$p" ] || { echo "server-eval: build first (scripts/build.sh)" >&2; exit 2; }
done
engine=$(realpath build/enginedir)
scratch=$(mktemp -d /tmp/zk-server-eval-XXXXXX)
server=
cleanup() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/config/zembrik" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
printf '[ZEMBRIK/EJ]\nKEJ=%s\n' "$engine" >"$scratch/config/zembrik/DORUVURO.INI"
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime TMPDIR=$scratch/tmp
QT_QPA_PLATFORM= "$server_bin" --headless /MODE=SERVER 2>"$scratch/server.log" &
server=$!
for _ in $(seq 600); do
  [ -S "$scratch/runtime/Zembrik-EJ.sock" ] && grep -q '\[status 2\]' "$scratch/server.log" && break
  sleep 0.1
done
[ -S "$scratch/runtime/Zembrik-EJ.sock" ] || { echo "server-eval: the server did not start" >&2; cat "$scratch/server.log" >&2; exit 2; }
mkdir -p build/eval
for set in "${sets[@]}"; do
  name=$(basename "$set" .tsv)
  cut -f1 "$set" >"$scratch/lines"
  "$translate" --engine-dir "$engine" <"$scratch/lines" >"$scratch/line-mode" 2>/dev/null || true
  # Each line a paragraph: a blank line between lines, so that the cutter's
  # layout rules end every paragraph where the line ends.
  awk '{ print; print "" }' "$scratch/lines" >"$scratch/text"
  "$client" --timeout 3600 --file "$scratch/text" >"$scratch/answer" 2>"$scratch/client.err" || true
  # The answer's paragraphs, one a line.
  awk 'BEGIN { RS = ""; ORS = "\n" } { gsub(/\n/, " "); print }' "$scratch/answer" >"$scratch/server"
  python3 - "$scratch/lines" "$scratch/line-mode" "$scratch/server" "build/eval/$name.server-diff" "$name" <<'PY'
import sys
src, line_mode, server, diff_path, name = sys.argv[1:]
src = open(src, encoding='utf-8', errors='replace').read().split('\n')[:-1]
a = open(line_mode, encoding='utf-8', errors='replace').read().split('\n')[:-1]
b = open(server, encoding='utf-8', errors='replace').read().split('\n')[:-1]
same = failed = differ = 0
failure_texts = ('解析不能', '生成不能')
with open(diff_path, 'w', encoding='utf-8') as out:
    for i, s in enumerate(src):
        x = a[i] if i < len(a) else '<missing>'
        y = b[i] if i < len(b) else '<missing>'
        if x == y:
            same += 1
        elif any(t in y for t in failure_texts) and not any(t in x for t in failure_texts):
            failed += 1
        else:
            differ += 1
            out.write(f'{i + 1}\t{s}\n\tline mode: {x}\n\tserver:    {y}\n')
print(f'{name}: {same} of {len(src)} lines the same through the server as in line mode; '
      f'{failed} failed sentences answered by the engine\'s text; {differ} differ '
      f'(server answer of {len(b)} paragraphs)')
PY
done
