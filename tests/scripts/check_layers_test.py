#!/usr/bin/env python3
"""The layer check: the real tree passes; planted includes and tests in a
scratch tree pass or fail as the layer order and the test layout say, and a
failure names file, line and include."""
import os
import subprocess
import sys
import tempfile

root = sys.argv[1]
script = os.path.join(root, 'scripts', 'check-layers')


def run(tree):
    r = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
    return r.returncode, r.stderr


failures = []
code, err = run(root)
if code != 0:
    failures.append(f'the real tree fails:\n{err}')

# (the files of a scratch tree and their texts, expected exit code, text the
# report must hold)
CASES = [
    ({'core/a.h': '#pragma once\n#include "platform/x.h"\n'}, 0, ''),
    ({'engine/a.cpp': '#include "engine/a.h"\n#include "lexicon/db/x.h"\n'}, 0, ''),
    ({'lexicon/a.cpp': '#include <cstdio>\n#include "lexicon/db/x.h"\n'}, 0, ''),
    ({'core/a.h': '#pragma once\n#include "engine/lifecycle.h"\n'},
     1, 'core/a.h:2: includes "engine/lifecycle.h": engine/ is above core/'),
    ({'lexicon/db/a.cpp': '#include "lexicon/key_data.h"\n'},
     1, 'lexicon/db/a.cpp:1: includes "lexicon/key_data.h": lexicon/ is above lexicon/db/'),
    ({'tools/t/main.cpp': '#include "app/x.h"\n'}, 1, 'app/ is beside tools/'),
    ({'newfolder/a.cpp': '#include "core/x.h"\n'}, 1, 'newfolder/a.cpp: its folder is not in the layer order'),
    # Tests may include any folder; they are filed under the folder they test.
    ({'core/a.h': '', 'tests/core/a_test.cpp': '#include "app/x.h"\n#include "core/a.h"\n'}, 0, ''),
    ({'core/fsops.h': '', 'tests/core/fsops_test.cpp': '#include "engine/x.h"\n#include "core/fsops.h"\n'},
     0, ''),
    ({'core/a.h': '', 'engine/matcher.h': '',
      'tests/engine/matcher_test.cpp': '#include "core/a.h"\n#include "interpreter/matcher.h"\n'},
     1, 'tests/engine/matcher_test.cpp:2: tests "interpreter/matcher.h": file it under tests/interpreter/'),
    ({'lexicon/db/btree.h': '', 'tests/lexicon/btree_test.cpp': '#include "lexicon/db/btree.h"\n'},
     1, 'tests/lexicon/btree_test.cpp:1: tests "lexicon/db/btree.h": file it under tests/lexicon/db/'),
    ({'tests/kernel/a_test.cpp': '#include "core/a.h"\n'},
     1, 'tests/kernel/a_test.cpp: there is no folder kernel/ for it to test'),
]
for files, want, report in CASES:
    with tempfile.TemporaryDirectory() as tree:
        for path, text in files.items():
            os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(tree, path), 'w') as f:
                f.write(text)
        code, err = run(tree)
        if code != want or report not in err:
            failures.append(f'{sorted(files)}: exit {code} (want {want}), report:\n{err}')

for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
