#!/usr/bin/env python3
"""Word-choice faults over a set of English-Japanese pairs.

Translates the English side with zembrik-translate --items, and for every
English content word finds which of its dictionary renderings (the built
basic dictionary source) the translation used.  Where that rendering is
absent from the reference while another rendering of the same word is
present, the word counts a fault for that other rendering.  Prints the
words ranked by faults, with the renderings the references use instead.

Usage: scripts/word-faults.py [--pos v,r] [--top N] [--min N] SET.tsv...
  --pos   parts of speech to list: v verbs, r adverbs, a adjectives,
          n nouns (default v,r)
Run after a build; reads build/data/basicdict/ejidic.src.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TRANSLATE = os.path.join(ROOT, "build/tools/zembrik-translate/zembrik-translate")
ENGINE_DIR = os.path.join(ROOT, "build/enginedir")
DICT_SOURCE = os.path.join(ROOT, "build/data/basicdict/ejidic.src")

POS_OF_CAT = {"V": "v", "VIA": "v", "AVM": "r", "AVS": "r", "AM": "a", "AA": "a",
              "NC": "n", "NCU": "n", "NU": "n", "NP": "n"}
KANA = re.compile(r"^[\u3040-\u309f]+$")


def stem(text, pos):
    """The part of a rendering that stays in its inflected forms."""
    if text.endswith("する") and len(text) > 2:
        return text[:-2]
    if pos == "v" and len(text) > 1 and KANA.match(text[-1]):
        return text[:-1]
    if pos == "a" and len(text) > 1 and text[-1] in "いだな":
        return text[:-1]
    return text


def telling(s):
    """A stem long or distinctive enough to be looked for in a sentence."""
    return len(s) >= 2 or (s and not KANA.match(s))


def read_dictionary(path):
    """headword -> [(pos, rendering)], form -> {headwords}."""
    entries = collections.defaultdict(list)
    forms = collections.defaultdict(set)
    head = None
    pos = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("entry "):
                head = line[6:].strip()
                continue
            if head is None:
                continue
            t = line.strip()
            if t.startswith("s +"):
                cat = t[3:].split()[0]
                pos = POS_OF_CAT.get(cat)
                for m in re.finditer(r"M:[A-Z]+=([a-z'-]+)", t):
                    forms[m.group(1)].add(head)
            elif pos and "JORGSPL=" in t:
                j = re.search(r"JORGSPL=(\S+)", t).group(1)
                if (pos, j) not in entries[head]:
                    entries[head].append((pos, j))
    return entries, forms


def lemma_guesses(word, forms):
    w = word.lower().replace(" ", "^")
    out = [w] + sorted(forms.get(w, ()))
    for cut, add in (("s", ""), ("es", ""), ("ies", "y"), ("ed", ""), ("ed", "e"), ("ied", "y"),
                     ("ing", ""), ("ing", "e"), ("er", ""), ("est", ""), ("ly", ""), ("ily", "y")):
        if w.endswith(cut) and len(w) > len(cut) + 2:
            out.append(w[: -len(cut)] + add)
    # doubled consonants: stopped, running
    for cut in ("ed", "ing"):
        if w.endswith(cut) and len(w) > len(cut) + 3 and w[-len(cut) - 1] == w[-len(cut) - 2]:
            out.append(w[: -len(cut) - 1])
    return out


def translate_items(english_lines, style):
    p = subprocess.run([TRANSLATE, "--engine-dir", ENGINE_DIR, "--style", style, "--items",
                        "--empty-failures"], input="\n".join(english_lines) + "\n",
                       capture_output=True, text=True)
    answers = []
    current = None
    for line in p.stdout.splitlines():
        if not line.startswith("  "):
            current = []
            answers.append(current)
            continue
        m = re.match(r"^  (.+?) -> (.*)$", line)
        if m and current is not None and m.group(1) != "(none)":
            current.append((m.group(1), m.group(2)))
    return answers


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sets", nargs="+")
    ap.add_argument("--pos", default="v,r")
    ap.add_argument("--top", type=int, default=60)
    ap.add_argument("--min", type=int, default=2)
    ap.add_argument("--style", default="dearu")
    ap.add_argument("--show", help="print the sentences of this word (lemma)")
    args = ap.parse_args()
    wanted = set(args.pos.split(","))
    entries, forms = read_dictionary(DICT_SOURCE)

    seen = collections.Counter()
    hits = collections.Counter()
    faults = collections.Counter()
    alts = collections.defaultdict(collections.Counter)
    for path in args.sets:
        pairs = [l.rstrip("\n").split("\t") for l in open(path, encoding="utf-8") if "\t" in l]
        answers = translate_items([p[0] for p in pairs], args.style)
        if len(answers) != len(pairs):
            sys.exit(f"word-faults: {path}: {len(answers)} answers for {len(pairs)} lines")
        for (english, reference), items in zip(pairs, answers):
            for word, japanese in items:
                if not japanese or not word[0].isalpha():
                    continue
                found = None
                for lemma in lemma_guesses(word, forms):
                    # The first rendering that fits: the dictionary's order
                    # is the analysis's order of preference.
                    best = None
                    for pos, r in entries.get(lemma, ()):
                        s = stem(r, pos)
                        if s and japanese.startswith(s):
                            best = (pos, s, r)
                            break
                    if best:
                        found = (lemma, best)
                        break
                if not found:
                    continue
                lemma, (pos, chosen, rendering) = found
                if pos not in wanted:
                    continue
                key = (lemma, pos, rendering)
                seen[key] += 1
                if chosen in reference:
                    hits[key] += 1
                    continue
                others = set()
                for p2, r2 in entries[lemma]:
                    s2 = stem(r2, p2)
                    if telling(s2) and s2 not in chosen and chosen not in s2 and s2 in reference:
                        others.add(r2)
                if args.show == lemma:
                    print(f"{english}\n  ours: {japanese} ({rendering})  ref: {reference}")
                if others:
                    faults[key] += 1
                    for o in others:
                        alts[key][o] += 1
    print(f"{'word':16} pos {'ours':10} seen hit fault  references use")
    for key, n in faults.most_common(args.top):
        if n < args.min:
            break
        lemma, pos, rendering = key
        top = ", ".join(f"{a} {c}" for a, c in alts[key].most_common(4))
        print(f"{lemma:16} {pos:3} {rendering:10} {seen[key]:4} {hits[key]:3} {n:5}  {top}")


if __name__ == "__main__":
    main()
