#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ZK_FUZZ=ON, in
# build-fuzz/), gathers each one's seed corpus from tests/fixtures (and,
# when build/ holds them, the dictionaries and tables the build made), and
# runs each target for ZK_FUZZ_SECONDS (default 30).  Warnings are errors
# (ZK_WERROR=0 turns that off).  A crash fails the
# script and leaves its input in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${ZK_FUZZ_SECONDS:-30}
jobs=${ZK_JOBS:-$(nproc)}
werror=ON; [ "${ZK_WERROR:-1}" != 0 ] || werror=OFF
export CCACHE_IGNOREOPTIONS="${CCACHE_IGNOREOPTIONS:+$CCACHE_IGNOREOPTIONS }-Werror"  # as in build.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZK_FUZZ=ON -DZK_WERROR=${werror} >/dev/null
cmake --build build-fuzz -j "$jobs" --target zk_fuzz

corpus=build-fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"
python3 - "$corpus" <<'EOF'
import glob, os, shutil, struct, sys
corpus = sys.argv[1]
fx = 'tests/fixtures'
def put(target, name, data):
    d = os.path.join(corpus, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
def sjis(text):
    return text.encode('cp932')
for p in glob.glob(fx + '/fuzz/pattern_file/*'):
    put('fuzz_pattern_file', os.path.basename(p), sjis(open(p, encoding='utf-8').read()))
for p in glob.glob(fx + '/fuzz/settings_file/*'):
    put('fuzz_settings_file', os.path.basename(p), open(p, 'rb').read())
# English lines of the golden sentences for the text edge.
n = 0
for line in open(fx + '/golden/sentences.tsv', encoding='utf-8'):
    cols = line.rstrip('\n').split('\t')
    if line.startswith('#') or len(cols) < 2:
        continue
    put('fuzz_text_edge', 'line%d' % n, cols[1].encode('utf-8'))
    n += 1
    if n == 20:
        break
# Request records: a source text, translation control and dictionaries.
def item(tag, payload):
    return struct.pack('>H', len(payload) + 3) + bytes([tag]) + payload
def record(items):
    body = b''.join(items)
    total = len(body) + 4
    return struct.pack('>H', total) + body + struct.pack('>H', total)
put('fuzz_request_record', 'text', record([item(0, b'\0' * 6), item(3, b'The dog runs.\0')]))
put('fuzz_request_record', 'ctl', record([item(51, b'\0' * 9), item(52, b'\0' * 4), item(3, b'Hi.\0')]))
# The link's frames: a whole conversation.
def frame(kind, body=b''):
    return struct.pack('>I', len(body) + 1) + kind + body
def name(s):
    return struct.pack('>H', len(s)) + s
conv = (frame(b'C', name(b'Zembrik/EJ') + name(b'Translate')) +
        frame(b'S', name(b'x') + struct.pack('>H', 1)) +
        frame(b'P', name(b'x') + struct.pack('>H', 1) + struct.pack('>I', 13) + b'The dog runs.') +
        frame(b'R', name(b'x') + struct.pack('>H', 1)) +
        frame(b'T', name(b'x') + struct.pack('>H', 1)) + frame(b'D'))
put('fuzz_link_frames', 'conversation', conv)
put('fuzz_link_frames', 'refused', frame(b'C', name(b'Zembrik/EJ') + name(b'Translate')) +
    frame(b'P', name(b'x') + struct.pack('>H', 1) + struct.pack('>I', 3) + b'abc'))
# A bilingual file's start, for the header check to pass.
put('fuzz_bilingual_file', 'header', struct.pack('>H', 38) + item(0, b'QUELM2-FILE-PC-EJ'.ljust(31, b'\0')) +
    struct.pack('>H', 38))
# Tables the build made (the first byte chooses the reader).
for which, name_ in ((0, 'ACMAT.F'), (1, 'SINF.F'), (2, 'GFIELD'), (3, 'EGGIF')):
    p = os.path.join('build/enginedir', name_)
    if os.path.exists(p):
        put('fuzz_tables', name_, bytes([which]) + open(p, 'rb').read())
EOF
# A small dictionary built from the fixtures, when the build's tool is there.
tool=build/tools/zembrik-dictbuild/zembrik-dictbuild
if [ -x "$tool" ]; then
  mkdir -p "$corpus/fuzz_dictionary"
  for src in tests/fixtures/dictbuild/basic.src tests/fixtures/cutter/user_phrase.src; do
    base=build-fuzz/seed-dict
    rm -f "$base.bt" "$base.dt"
    if "$tool" --out="$base" "$src" >/dev/null 2>&1; then
      python3 -c "import struct,sys; b=open(sys.argv[1],'rb').read(); d=open(sys.argv[2],'rb').read(); open(sys.argv[3],'wb').write(struct.pack('>I',len(b))+b+d)" \
        "$base.bt" "$base.dt" "$corpus/fuzz_dictionary/$(basename "$src" .src)"
    fi
  done
fi

status=0
for t in build-fuzz/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  mkdir -p "$corpus/$name" "build-fuzz/findings/$name"
  echo "== $name (${seconds}s)"
  if ! (cd "build-fuzz/findings/$name" &&
        ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "../../fuzz/$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 "../../corpus/$name" > "../$name.log" 2>&1); then
    echo "$name failed: see build-fuzz/findings/$name.log and the crash input beside it"
    tail -40 "build-fuzz/findings/$name.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "build-fuzz/findings/$name.log" | tail -2 || true
  fi
done
exit $status
