#!/usr/bin/env python3
"""The layer check on a small made-up tree: it must report what breaks the layering, and
nothing else. Run by CTest as build.layers_check; the real tree is checked by build.layers.

    tests/layers/check_layers_test.py PATH/TO/check_layers.py
"""

import importlib
import os
import sys
import tempfile
import unittest

# lo at the bottom, mid and side on it, top on mid, and a program on top and side.
LAYERS = """\
# a comment with narvo_library(fake SOURCES nowhere.cpp) in it
narvo_library(lo
  SOURCES
    a/lo.cpp
    # a/commented_out.cpp
  HEADERS
    a/only.h)
narvo_library(mid SOURCES b/mid.cpp USES lo LINKS Outside::Lib)
narvo_library(side SOURCES c/side.cpp USES lo)
narvo_library(top SOURCES d/top.cpp USES mid)
narvo_program(prog SOURCES main.cpp USES top side)
"""

FILES = {
    "a/lo.cpp": '#include "a/lo.h"\n',
    "a/lo.h": "#pragma once\n",
    "a/only.h": "#pragma once\n",
    "b/mid.cpp": '#include "b/mid.h"\n',
    "b/mid.h": '#include "a/only.h"\n',
    "c/side.cpp": '#include "c/side.h"\n',
    "c/side.h": '#include "a/lo.h"\n',
    "d/top.cpp": '#include "d/top.h"\n',
    "d/top.h": '#include "b/mid.h"\n',
    "main.cpp": '#include "d/top.h"\n#include "c/side.h"\n',
}


def load_checker(path):
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    return importlib.import_module("check_layers")


class LayerCheckTest(unittest.TestCase):
    checker = None

    def run_check(self, extra_lines=None, layers=LAYERS, extra_files=None):
        """Problems found in the tree with `extra_lines` appended to their files (each
        becomes that file's second line), relative to the tree, in the checker's order."""
        with tempfile.TemporaryDirectory() as src:
            files = dict(FILES)
            for path, line in (extra_lines or {}).items():
                files[path] += line + "\n"
            files.update(extra_files or {})
            files["CMakeLists.txt"] = layers
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return [p.replace(src + os.sep, "") for p in self.checker.check(src)]

    def test_clean_tree_passes(self):
        self.assertEqual(self.run_check(), [])

    def test_includes(self):
        cases = [
            # file, included line, the problem or None when allowed
            ("b/mid.cpp", '#include "d/top.h"', "b/mid.cpp:2: includes d/top.h of layer top from layer mid"),
            ("a/lo.cpp", '#include "b/mid.h"', "a/lo.cpp:2: includes b/mid.h of layer mid from layer lo"),
            ("a/only.h", '#include "c/side.h"', "a/only.h:2: includes c/side.h of layer side from layer lo"),
            ("c/side.cpp", '#include "b/mid.h"', "c/side.cpp:2: includes b/mid.h of layer mid from layer side"),
            ("d/top.cpp", '#include "c/side.h"', "d/top.cpp:2: includes c/side.h of layer side from layer top"),
            ("b/mid.h", '  #  include "d/top.h"', "b/mid.h:2: includes d/top.h of layer top from layer mid"),
            ("a/lo.cpp", '#include "../d/top.h"', "a/lo.cpp:2: includes ../d/top.h of layer top from layer lo"),
            ("a/lo.cpp", '#include "nowhere.h"', "a/lo.cpp:2: includes nowhere.h, which is not in src/"),
            ("d/top.cpp", '#include "a/lo.h"', None),   # two layers down
            ("d/top.cpp", '#include "a/only.h"', None), # a header without a .cpp
            ("a/lo.cpp", '#include "only.h"', None),    # beside the file
            ("main.cpp", '#include "a/lo.h"', None),
            ("b/mid.cpp", '#include <d/top.h>', None),  # not a project include
            ("b/mid.cpp", '// #include "d/top.h"', None),
        ]
        for path, line, problem in cases:
            with self.subTest(path=path, line=line):
                self.assertEqual(self.run_check({path: line}), [problem] if problem else [])

    def test_layer_list(self):
        cases = [
            # change to the layer list, files added, the problem
            (("USES lo LINKS", "USES lo top LINKS"), {},
             "CMakeLists.txt: mid uses top, which is declared after it"),
            (("USES lo LINKS", "USES lo low LINKS"), {},
             "CMakeLists.txt: mid uses low, which is not a layer"),
            (("c/side.cpp USES", "c/side.cpp c/gone.cpp USES"), {},
             "CMakeLists.txt: side lists c/gone.cpp, which does not exist"),
            (("c/side.cpp USES", "c/side.cpp a/lo.cpp USES"), {},
             "CMakeLists.txt: a/lo.cpp is in both lo and side"),
            (("", ""), {"d/extra.cpp": "\n"},
             "d/extra.cpp: belongs to no layer (list it in CMakeLists.txt)"),
            (("", ""), {"d/extra.h": "\n"},
             "d/extra.h: belongs to no layer (list it in CMakeLists.txt)"),
        ]
        for (old, new), files, problem in cases:
            with self.subTest(problem=problem):
                layers = LAYERS.replace(old, new) if old else LAYERS
                self.assertNotEqual(layers == LAYERS, bool(old))
                self.assertEqual(self.run_check(layers=layers, extra_files=files), [problem])

    def test_unreadable_layer_list(self):
        for layers in ["", "narvo_library()\n", "narvo_library(x a.cpp)\n"]:
            with self.subTest(layers=layers):
                with self.assertRaises(self.checker.LayerListError):
                    self.run_check(layers=layers)


if __name__ == "__main__":
    LayerCheckTest.checker = load_checker(sys.argv.pop(1))
    unittest.main()
