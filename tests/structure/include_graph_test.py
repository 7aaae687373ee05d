#!/usr/bin/env python3
"""scripts/include_graph over small made-up trees: a tree that keeps its layers
passes, and each way of breaking them fails with its own reason."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "include_graph")

# Two platform rooms (high links low), two program floors (top links base).
TREE = {
    "platform/low/CMakeLists.txt": "add_library(vst_low STATIC a.cpp)\n",
    "platform/low/a.h": "#pragma once\n",
    "platform/low/a.cpp": '#include "low/a.h"\n#include "windows.h"\n',
    "platform/high/CMakeLists.txt":
        "add_library(vst_high STATIC b.cpp)\ntarget_link_libraries(vst_high PUBLIC vst_low)\n",
    "platform/high/b.h": "#pragma once\n",
    "platform/high/b.cpp": '#include "high/b.h"\n#include "low/a.h"\n',
    "platform/include/windows.h": "#pragma once\n",
    "program/base/CMakeLists.txt": "add_library(vistrel_base STATIC g.cpp)\n",
    "program/base/g.h": "#pragma once\n",
    "program/base/g.cpp": '#include "base/g.h"\n',
    "program/top/CMakeLists.txt":
        "add_library(vistrel_top STATIC t.cpp)\ntarget_link_libraries(vistrel_top PUBLIC vistrel_base)\n",
    "program/top/t.h": "#pragma once\n",
    "program/top/t.cpp": '#include "top/t.h"\n#include "base/g.h"\n#include "windows.h"\n'
                         '#include "resources/resource.h"\n',
    "resources/resource.h": "#pragma once\n",
}

# (what it breaks, file, the line added to it, what the failure says; None: passes)
CASES = [
    ("nothing", None, None, None),
    ("a lower room includes a higher one", "platform/low/a.cpp", '#include "high/b.h"',
     "includes high/b.h (vst_high), which vst_low does not link"),
    ("a platform file reaches the program by a relative path", "platform/high/b.cpp",
     '#include "../../program/base/g.h"', "reaches outside the platform"),
    ("a program file reaches a platform room by a relative path", "program/top/t.cpp",
     '#include "../../platform/low/a.h"', "reaches past the public API"),
    ("the program's ground includes its top", "program/base/g.cpp", '#include "top/t.h"',
     "includes top/t.h (vistrel_top), which vistrel_base does not link"),
    ("two headers of one room include each other", "platform/low/a.h", '#include "low/c.h"',
     "the files include each other"),
]


def run(case):
    name, path, line, expect = case
    with tempfile.TemporaryDirectory() as root:
        tree = dict(TREE)
        tree["platform/low/c.h"] = '#pragma once\n#include "low/a.h"\n'
        if path:
            tree[path] = tree[path] + line + "\n"
        for rel, text in tree.items():
            full = os.path.join(root, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, SCRIPT, "--quiet", "--root", root],
                           capture_output=True, text=True)
        if expect is None:
            ok = r.returncode == 0 and not r.stderr
        else:
            ok = r.returncode != 0 and expect in r.stderr
        if not ok:
            print("FAIL: %s: exit %d, said:\n%s" % (name, r.returncode, r.stderr))
        return ok


sys.exit(0 if all([run(c) for c in CASES]) else 1)
