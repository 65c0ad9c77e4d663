#!/usr/bin/env bash
# Translates the development pairs with zembrik-translate over the built
# engine directory and scores them with chrF.  Usage:
#   scripts/eval.sh [--style dearu|desumasu] [SET.tsv ...]
# The sets default to dev-simple.tsv and dev-general.tsv of ZK_EVAL_DIR
# (default /work/shared/eval), with the chrF scorer chrf.py beside them:
# English-Japanese pairs from the Tatoeba project's test pairs (the Tatoeba
# Challenge's eng-jpn test set, CC BY 2.0 FR), one line "English<TAB>
# Japanese" with references separated by " ||| ".  They are not kept in
# this repository; without them the script says so and stops.  Translations and the failed lines go to
# build/eval/<set>.txt and build/eval/<set>.failed; the lines still holding
# Latin letters (words left in English) to build/eval/<set>.latin; the lines
# with a word the analysis could not attach (trflag 0x10) to
# build/eval/<set>.notatt, with the words and their Japanese in
# build/eval/<set>.items.
set -euo pipefail
cd "$(dirname "$0")/.."
eval_dir=${ZK_EVAL_DIR:-/work/shared/eval}
style=dearu
if [ "${1:-}" = --style ]; then style=$2; shift 2; fi
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=("$eval_dir/dev-simple.tsv" "$eval_dir/dev-general.tsv")
missing() {
  echo "eval: $1 is missing: the development pairs and chrf.py are not in this repository;" >&2
  echo "eval: they are Tatoeba's English-Japanese test pairs, kept in /work/shared/eval" >&2
  echo "eval: here (set ZK_EVAL_DIR to the folder that holds them)" >&2
  exit 2
}
[ -f "$eval_dir/chrf.py" ] || missing "$eval_dir/chrf.py"
for set in "${sets[@]}"; do [ -f "$set" ] || missing "$set"; done
translate=build/tools/zembrik-translate/zembrik-translate
[ -x "$translate" ] || { echo "eval: build first (scripts/build.sh)" >&2; exit 2; }
mkdir -p build/eval
for set in "${sets[@]}"; do
  name=$(basename "$set" .tsv)
  out=build/eval/$name.txt
  cut -f1 "$set" | "$translate" --engine-dir build/enginedir --style "$style" \
    >"$out" 2>build/eval/$name.log || true
  grep -a '^zembrik-translate: line [0-9]*: .*answered: ' build/eval/$name.log \
    | sed 's/.*answered: //' >build/eval/$name.failed || true
  total=$(wc -l <"$set")
  failed=$(wc -l <build/eval/$name.failed)
  score=$(python3 "$eval_dir/chrf.py" "$set" "$out" | tail -1)
  LC_ALL=C grep -a -n '[A-Za-z]' "$out" >build/eval/$name.latin || true
  latin=$(wc -l <build/eval/$name.latin)
  share=$(awk -v l="$latin" -v t="$total" 'BEGIN { printf "%.1f", t ? 100 * l / t : 0 }')
  # --items prints each line, then per sentence "  flags 0x.." and its words
  cut -f1 "$set" | "$translate" --engine-dir build/enginedir --style "$style" --items \
    >build/eval/$name.items 2>/dev/null || true
  awk '!/^  / { n++; text = $0; next }
       /^  flags 0x/ { d = substr($2, length($2) - 1, 1)  # the hex digit of 0x10
                     if (index("13579bdf", d) && seen != n) { seen = n; print n ": " text } }' \
    build/eval/$name.items >build/eval/$name.notatt
  notatt=$(wc -l <build/eval/$name.notatt)
  nshare=$(awk -v l="$notatt" -v t="$total" 'BEGIN { printf "%.1f", t ? 100 * l / t : 0 }')
  echo "$name: $score ($((total - failed)) of $total translated, style $style; $share % of the lines with Latin letters, $nshare % with a word not attached)"
done
