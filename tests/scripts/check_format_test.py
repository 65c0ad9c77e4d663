#!/usr/bin/env python3
"""The format check looks only at the lines a change touches: in a scratch
repository whose committed code does not follow .clang-format, no change and
a well-formed change pass, a badly formed line fails naming its file, and a
clean clone of main passes."""
import os
import shutil
import subprocess
import sys
import tempfile

root = sys.argv[1]
if not shutil.which('git-clang-format'):
    print('git-clang-format is missing (scripts/install-deps.sh installs clang-format)', file=sys.stderr)
    sys.exit(1)

# The committed file breaks the style on purpose: untouched lines stay unchecked.
OLD = 'int  old_one( int x ){return x;}\n\nint kept(int y)\n{\n    return y;\n}\n'
# (name, text appended by the change, expected exit code, text the report must hold)
CASES = [
    ('no change', '', 0, 'no C++ change'),
    ('well formed', '\nint added(int z)\n{\n    int w = z + 1;\n    return w * 2;\n}\n', 0,
     'follow .clang-format'),
    ('badly formed', '\nint  added( int z ){ return z+1; }\n', 1, 'a.cpp'),
]


def git(cwd, *args):
    subprocess.run(['git', '-c', 'user.name=t', '-c', 'user.email=t@t', *args], cwd=cwd, check=True,
                   capture_output=True)


def check(cwd):
    r = subprocess.run([os.path.join(cwd, 'scripts', 'check-format')], cwd=cwd, capture_output=True,
                       text=True)
    return r.returncode, r.stdout + r.stderr


failures = []
with tempfile.TemporaryDirectory() as tmp:
    origin = os.path.join(tmp, 'origin')
    os.makedirs(os.path.join(origin, 'scripts'))
    shutil.copy(os.path.join(root, '.clang-format'), origin)
    shutil.copy(os.path.join(root, 'scripts', 'check-format'), os.path.join(origin, 'scripts'))
    with open(os.path.join(origin, 'a.cpp'), 'w') as f:
        f.write(OLD)
    git(origin, 'init', '-q', '-b', 'main')
    git(origin, 'add', '.')
    git(origin, 'commit', '-q', '-m', 'start')
    clone = os.path.join(tmp, 'clone')
    git(tmp, 'clone', '-q', origin, clone)
    code, out = check(clone)
    if code != 0:
        failures.append(f'a clean clone of main: exit {code}:\n{out}')
    for name, text, want, report in CASES:
        work = os.path.join(tmp, name.replace(' ', '_'))
        git(tmp, 'clone', '-q', origin, work)
        git(work, 'checkout', '-q', '-b', 'topic')
        if text:
            with open(os.path.join(work, 'a.cpp'), 'a') as f:
                f.write(text)
            git(work, 'commit', '-q', '-am', name)
        code, out = check(work)
        if code != want or report not in out:
            failures.append(f'{name}: exit {code} (want {want}), report:\n{out}')

for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
