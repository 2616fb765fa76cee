#!/usr/bin/env python3
"""tools/dependency_arrows.py --check on small trees of its own: each offence it must name, and the
trees it must pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "tools", "dependency_arrows.py")

# Three libraries, lowest first: base <- mid (links base PUBLIC, whose header it includes) <- top,
# and a kit that top links PRIVATE. The program links top.
ROOT_CMAKE = """
add_subdirectory(src)
function(zv_program name source)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()
zv_program(tool src/tool.cpp top)
# A source added to targets this reading does not follow is listed all the same.
foreach(target IN ITEMS tool)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/options.cpp)
endforeach()
"""
SRC_CMAKE = """
add_library(base STATIC base/base.cpp)
target_include_directories(base PUBLIC ${PROJECT_SOURCE_DIR}/src)
add_library(kit STATIC kit/kit.cpp)
add_library(mid STATIC mid/mid.cpp)
target_link_libraries(mid PUBLIC base)
add_library(top STATIC top/top.cpp)
target_link_libraries(top PUBLIC mid PRIVATE kit)  # a comment (with parentheses) is no argument
"""
CLEAN = {
    "CMakeLists.txt": ROOT_CMAKE,
    "src/CMakeLists.txt": SRC_CMAKE,
    "src/base/base.h": "#pragma once\nstruct base_value\n{\n    int v;\n};\n",
    "src/base/base.cpp": '#include "base/base.h"\n',
    "src/kit/kit.h": "#pragma once\nint kit_value();\n",
    "src/kit/kit.cpp": '#include "kit/kit.h"\nint kit_value()\n{\n    return 1;\n}\n',
    "src/mid/mid.h": '#pragma once\n#include "base/base.h"\nclass mid_thing\n{\n    void run();\n};\n',
    "src/mid/mid.cpp": '#include "mid/mid.h"\nvoid mid_thing::run()\n{\n}\n',
    "src/top/top.h": '#pragma once\n#include "mid/mid.h"\n',
    "src/top/top.cpp": '#include "top/top.h"\n#include "kit/kit.h"\n#include <base/base.h>\n#include <vector>\n',
    "src/tool.cpp": '#include "top/top.h"\n#include <mid/mid.h>\n#include "base/base.h"\n#include <GL/glew.h>\n',
    "tools/options.cpp": "int option_value = 1;\n",
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--check", "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout


class DependencyCheckTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(run_check(CLEAN), (0, ""))

    def test_each_offence_is_named(self):
        cases = [
            ("an include from a library the target does not link",
             {"src/mid/mid.cpp": '#include "mid/mid.h"\n#include "kit/kit.h"\nvoid mid_thing::run()\n{\n}\n'},
             'src/mid/mid.cpp: #include "kit/kit.h": mid does not link kit, which holds it'),
            ("an angle-bracket include of a project header from a library the target does not link",
             {"src/mid/mid.cpp": '#include "mid/mid.h"\n#include <kit/kit.h>\nvoid mid_thing::run()\n{\n}\n'},
             'src/mid/mid.cpp: #include <kit/kit.h>: mid does not link kit, which holds it'),
            ("an include through a dependency's PRIVATE link, in a program that a function makes",
             {"src/tool.cpp": '#include "top/top.h"\n#include "kit/kit.h"\n'},
             'src/tool.cpp: #include "kit/kit.h": tool does not link kit, which holds it'),
            ("a public header that includes a PRIVATE link",
             {"src/top/top.h": '#pragma once\n#include "mid/mid.h"\n#include "kit/kit.h"\n'},
             'src/top/top.h: #include "kit/kit.h": a public header of top includes kit, which top links only '
             'PRIVATE'),
            ("a member defined in a library above the one that declares it",
             {"src/top/top.cpp": '#include "top/top.h"\n#include "kit/kit.h"\nvoid mid_thing::run()\n{\n}\n',
              "src/mid/mid.cpp": '#include "mid/mid.h"\n'},
             "src/top/top.cpp:3: top defines mid_thing::run, which mid declares (src/mid/mid.h): mid would need "
             "top"),
            ("a PUBLIC link that no public header includes",
             {"src/mid/mid.h": "#pragma once\nclass mid_thing\n{\n    void run();\n};\n"},
             "src/CMakeLists.txt: mid links base PUBLIC, but none of its public headers includes it"),
            ("a source file that no target lists",
             {"src/kit/spare.cpp": '#include "kit/kit.h"\nint spare_value()\n{\n    return 2;\n}\n'},
             "src/kit/spare.cpp: listed by no target"),
            ("a comment that tells the code's history",
             {"src/kit/kit.cpp": '#include "kit/kit.h"\n// One, as the editor has always answered.\n'
                                 'int kit_value()\n{\n    return 1;\n}\n'},
             "src/kit/kit.cpp:2: the comment tells the code's history, not what it does and why: // One, as the "
             "editor has always answered."),
        ]
        for name, edits, expected in cases:
            with self.subTest(name):
                files = dict(CLEAN)
                files.update(edits)
                status, out = run_check(files)
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out.splitlines())

    def test_a_comment_is_judged_by_whether_it_tells_what_the_code_once_did(self):
        comments = [
            (True, "// One, as the editor has always answered."),
            (True, "// This used to crash on an empty file."),
            (True, "// It used to be read twice."),
            (True, "// Formerly the reader skipped it."),
            (True, "// Previously, the reader skipped it."),
            (True, "// We no longer keep a copy."),
            (True, "// The check that sat here before this change."),
            (True, "// Kept as the old code did."),
            (True, "// The view now draws grey instead of black."),
            (True, "// This was changed to read the header first."),
            (False, "// DXT3 blocks always have four colours."),
            (False, "// A file no longer than 8 bytes is refused."),
            (False, "// The old value goes back on undo; the old file stays beside its backup."),
            (False, "// The bytes used to build the tree, and the buffer that is used to hold them."),
            (False, "// The previously selected actor stays selected."),
            (False, "// Now that the window exists, the GUI starts; the original file is kept."),
            (False, "// The process no longer runs once it has ended."),
        ]
        files = dict(CLEAN)
        files["src/kit/kit.cpp"] = ('#include "kit/kit.h"\n' + "".join(text + "\n" for _, text in comments)
                                    + "int kit_value()\n{\n    return 1;\n}\n")
        status, out = run_check(files)
        flagged = {line.split(":")[1] for line in out.splitlines()}
        self.assertEqual(flagged, {str(number + 2) for number, (history, _) in enumerate(comments) if history}, out)

    def test_a_new_library_folder_is_found_from_its_own_cmake_file(self):
        files = dict(CLEAN)
        files["src/CMakeLists.txt"] = SRC_CMAKE + "add_subdirectory(extra)\n"
        files["src/extra/CMakeLists.txt"] = "add_library(extra STATIC extra.cpp)\n"
        files["src/extra/extra.h"] = "#pragma once\n"
        files["src/extra/extra.cpp"] = '#include "extra/extra.h"\n#include "base/base.h"\n'
        status, out = run_check(files)
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(),
                         ['src/extra/extra.cpp: #include "base/base.h": extra does not link base, which holds it'])


if __name__ == "__main__":
    unittest.main()
