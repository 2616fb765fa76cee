#!/usr/bin/env python3
"""Counts the dependency arrows of the tree, to see whether a change to the layers made them fewer.

  include arrows: src/<folder> -> src/<folder>, one per pair of folders, from the #include "x/..."
                  lines of the sources (a folder is a file's directory below src/: core, kits/gizmo)
  link arrows:    library -> library, from target_link_libraries, between the static libraries that
                  the project's own CMakeLists.txt files declare (not the INTERFACE wrappers)

Usage: tools/dependency_arrows.py [--list]   (run from anywhere; --list prints every arrow too)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


def include_arrows():
    folders = set()
    for dirpath, _, files in os.walk(SRC):
        if any(f.endswith(SOURCE_ENDINGS) for f in files):
            folders.add(os.path.relpath(dirpath, SRC))
    arrows = {}
    for dirpath, _, files in os.walk(SRC):
        source_folder = os.path.relpath(dirpath, SRC)
        for name in files:
            if not name.endswith(SOURCE_ENDINGS):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target_folder = os.path.dirname(m.group(1))
                    if target_folder in folders and target_folder != source_folder:
                        key = (source_folder, target_folder)
                        arrows[key] = arrows.get(key, 0) + 1
    return arrows


def cmake_commands(text, command):
    """The argument lists of every call of `command` in a CMake file, comments stripped."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + command + r"\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[m.end():i - 1].split()


def link_arrows():
    texts = []
    for dirpath, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        if "CMakeLists.txt" in files:
            with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
                texts.append(f.read())
    libraries = set()
    for text in texts:
        for args in cmake_commands(text, "add_library"):
            if len(args) > 1 and args[1] != "INTERFACE":
                libraries.add(args[0])
    arrows = {}
    for text in texts:
        for args in cmake_commands(text, "target_link_libraries"):
            if not args or args[0] not in libraries:
                continue
            scope = "PUBLIC"
            for word in args[1:]:
                if word in KEYWORDS:
                    scope = word
                elif word in libraries:
                    arrows[(args[0], word)] = scope
    return arrows


def main():
    listing = "--list" in sys.argv[1:]
    includes = include_arrows()
    links = link_arrows()
    print("include arrows between folders: %d (over %d include lines)" % (len(includes), sum(includes.values())))
    if listing:
        for (a, b), n in sorted(includes.items()):
            print("  %s -> src/%s  (%d)" % ("src" if a == "." else "src/" + a, b, n))
    public = sum(1 for s in links.values() if s != "PRIVATE")
    print("link arrows between libraries: %d (%d PUBLIC or INTERFACE, %d PRIVATE)"
          % (len(links), public, len(links) - public))
    if listing:
        for (a, b), scope in sorted(links.items()):
            print("  %s -> %s  %s" % (a, b, scope))


if __name__ == "__main__":
    main()
