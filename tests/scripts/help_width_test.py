#!/usr/bin/env python3
"""Every program's --help: exit status 0, a usage on standard output, and no
line wider than 80 terminal columns (a wide Japanese character takes two).
Every zembrik-* program the build made is run, and none of the known ones
may be missing."""
import glob
import os
import subprocess
import sys
import unicodedata

build = sys.argv[1]
KNOWN = ['zembrik-ej', 'zembrik-client', 'zembrik-translate', 'zembrik-dict', 'zembrik-dictbuild',
         'zembrik-rulec', 'zembrik-symgen', 'zembrik-tables', 'zembrik-formgen', 'zembrik-freecase',
         'zembrik-import', 'zembrik-cutdict']


def columns(line):
    return sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in line)


programs = {}
for folder in ('app', 'tools'):
    for path in glob.glob(os.path.join(build, folder, 'zembrik-*', 'zembrik-*')):
        if os.path.isfile(path) and os.access(path, os.X_OK):
            programs[os.path.basename(path)] = path
failures = [f'{name}: not built' for name in KNOWN if name not in programs]
env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
for name, path in sorted(programs.items()):
    r = subprocess.run([path, '--help'], capture_output=True, timeout=30, env=env)
    text = r.stdout.decode('utf-8', 'replace')
    if r.returncode != 0 or not text.startswith('Usage: ' + name):
        failures.append(f'{name} --help: exit {r.returncode}, output starts {text[:40]!r}')
    for no, line in enumerate(text.split('\n'), 1):
        if columns(line) > 80:
            failures.append(f'{name} --help: line {no} takes {columns(line)} columns: {line}')
for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
