#!/usr/bin/env python3
"""Counts the dependency arrows of the tree, and checks them against what each target links.

  include arrows: src/<folder> -> src/<folder>, one per pair of folders, from the #include "x/..."
                  and #include <x/...> lines of the sources (a folder is a file's directory below
                  src/: core, kits/gizmo)
  link arrows:    library -> library, from target_link_libraries, between the static libraries that
                  the project's own CMakeLists.txt files declare (not the INTERFACE wrappers)

With --check it reads every CMakeLists.txt of the tree instead of counting, gives each file under
src/, tests/, bench/, fuzz/ and tools/ to the targets that list it (a header to the library whose
folder holds its source of the same name, or else to the one library of its folder), and prints one
line per offence, exiting with status 1 when there is any:

  - a source file (.c, .cc, .cpp) under those folders is listed by no target, so nothing builds it
    and none of its includes is judged;
  - a file includes a header of a library that its target neither is nor reaches: a target reaches
    what it links, and what those link PUBLIC or INTERFACE, and so on. An include in angle brackets
    counts as one in quotes once it names a header of the tree under an include folder of the
    project (<render/texture.h>); one that names no such header (<vector>, <GL/glew.h>) is not judged;
  - a public header (one that a file of another target includes, or that another public header of
    its library includes) includes a library that its own library links only PRIVATE, so whoever
    includes the header needs a library it was never given;
  - a target defines a member of a class that a header of another library declares, so the
    declaring library promises a function only a library above it can supply;
  - a library links one of ours PUBLIC or INTERFACE although none of its public headers includes it;
  - a comment tells what the code once did ("used to", "formerly", "before this change", "now ...
    instead") instead of what the code does and why.

Usage: tools/dependency_arrows.py [--list] [--check] [--root DIR]
       (run from anywhere; --list prints every arrow too; --root checks another tree, for its tests)
"""
import os
import re
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
HEADER_ENDINGS = (".h", ".hpp", ".inl")
CHECKED_FOLDERS = ("src", "tests", "bench", "fuzz", "tools")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Turns of phrase that tell what the code once did. Words that also say what the program does at run
# time count only in the turns that tell history: "always" ("DXT3 blocks always have four colours")
# only in "has always", "no longer" ("a file no longer than 8 bytes", "the process no longer runs")
# only after "we" or "the code", "previously" ("the previously selected actor") only before a comma
# or a pronoun, "the old" ("the old value", "the old file") only of code, "now" only with "instead", and
# "used to" ("the bytes used to build the tree") only after a pronoun or before "be".
HISTORY = re.compile("|".join([
    r"\b(?:has|have|had) always\b",
    r"\b(?:it|this|that|which|we|they|there) used to\b|\bused to be\b",
    r"\bformerly\b",
    r"\bpreviously(?:,|\s+(?:it|this|we|they|there)\b)",
    r"\b(?:we|the code|this code) no longer\b|\bno longer supported\b",
    r"\b(?:this|it|the code|the behaviou?r|the default) (?:was|has been|had been) changed to\b",
    r"\b(?:before|after|since|until) this (?:change|commit|fix)\b",
    r"\bthe old (?:code|version|behaviou?r|implementation|approach|design)\b",
    r"\bnow\b[^.;:]*\binstead\b",
]), re.IGNORECASE)
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE"}
TARGET_OPTIONS = {"EXCLUDE_FROM_ALL", "WIN32", "MACOSX_BUNDLE", "GLOBAL"}


def default_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def cmake_files(root):
    for dirpath, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
        if "CMakeLists.txt" in files:
            yield os.path.join(dirpath, "CMakeLists.txt")


def include_of(line):
    """The header an #include line names and whether it names it in angle brackets, or None."""
    m = INCLUDE.match(line)
    if not m:
        return None
    return (m.group(1), False) if m.group(1) is not None else (m.group(2), True)


def source_files(root):
    for folder in CHECKED_FOLDERS:
        for dirpath, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.normpath(os.path.join(dirpath, name))


# ---- reading CMake files ----

def cmake_calls(text):
    """The commands of a CMake file in order, as (name, arguments); quoted arguments keep no quotes."""
    calls = []
    i, n = 0, len(text)
    call = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    while i < n:
        c = text[i]
        if c == "#":
            i = text.find("\n", i)
            if i < 0:
                break
            continue
        m = call.match(text, i)
        if not m or (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
            i += 1
            continue
        name, i = m.group(1).lower(), m.end()
        args, depth, word = [], 1, ""
        while i < n and depth:
            c = text[i]
            if c == '"':
                end = i + 1
                while end < n and text[end] != '"':
                    end += 2 if text[end] == "\\" else 1
                word += text[i + 1:end]
                i = end + 1
                continue
            if c == "#" and not word:
                i = text.find("\n", i)
                if i < 0:
                    i = n
                continue
            if c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            if c.isspace() or c in "()":
                if word:
                    args.append(word)
                    word = ""
                if c == ")" and depth == 0:
                    i += 1
                    break
                i += 1
                continue
            word += c
            i += 1
        if word:
            args.append(word)
        calls.append((name, args))
    return calls


class Project:
    """The targets the CMake files declare: each one's files, include folders and links."""

    def __init__(self, root):
        self.root = root
        self.kinds = {}          # target -> "library" or "program"
        self.sources = {}        # target -> set of absolute paths
        self.listed = set()      # every source a target lists, also one this reading cannot name
        self.links = {}          # target -> list of (dependency, scope)
        self.include_dirs = set()
        self.declared_in = {}    # target -> the CMakeLists.txt that made it
        self.functions = {}      # name -> (parameters, body calls)
        files = [(path, cmake_calls(open(path, encoding="utf-8").read())) for path in cmake_files(root)]
        for path, calls in files:
            self.collect_functions(calls)
        for path, calls in files:
            self.run(calls, os.path.dirname(path), {}, path, ())

    def collect_functions(self, calls):
        body, name, depth = [], None, 0
        for command, args in calls:
            if command in ("function", "macro"):
                depth += 1
                if depth == 1:
                    name, params, body = args[0].lower(), args[1:], []
                    continue
            elif command in ("endfunction", "endmacro"):
                depth -= 1
                if depth == 0:
                    self.functions[name] = (params, body)
                    continue
            if depth:
                body.append((command, args))

    def expand(self, args, variables, here):
        values = dict(variables)
        values.update({"PROJECT_SOURCE_DIR": self.root, "CMAKE_SOURCE_DIR": self.root,
                       "CMAKE_CURRENT_SOURCE_DIR": here, "CMAKE_CURRENT_LIST_DIR": here})
        out = []
        for arg in args:
            whole = re.fullmatch(r"\$\{(\w+)\}", arg)
            if whole and isinstance(values.get(whole.group(1)), list):
                out.extend(values[whole.group(1)])
                continue
            out.append(re.sub(r"\$\{(\w+)\}",
                              lambda m: " ".join(values[m.group(1)]) if isinstance(values.get(m.group(1)), list)
                              else values.get(m.group(1), m.group(0)), arg))
        return out

    def path_of(self, word, here):
        if "$<" in word or "${" in word:
            return None
        return os.path.normpath(os.path.join(here, word))

    def run(self, calls, here, variables, cmake_file, calling):
        depth = 0
        for command, raw in calls:
            if command in ("function", "macro"):
                depth += 1
            elif command in ("endfunction", "endmacro"):
                depth -= 1
            if depth or command in ("endfunction", "endmacro"):
                continue
            args = self.expand(raw, variables, here)
            if not args:
                continue
            if "${" in args[0] or "$<" in args[0]:
                if command in ("add_library", "add_executable", "target_sources"):
                    self.listed.update(self.source_paths(args[1:], here))
                continue  # a target named by a variable this reading does not follow
            target = args[0]
            if command in ("add_library", "add_executable"):
                rest = args[1:]
                if rest and rest[0] in ("ALIAS", "IMPORTED"):
                    continue
                if rest and rest[0] in LIBRARY_KINDS:
                    rest = rest[1:]
                if rest and rest[0] == "IMPORTED":
                    continue
                self.kinds[target] = "library" if command == "add_library" else "program"
                self.declared_in.setdefault(target, cmake_file)
                self.add_sources(target, rest, here)
            elif command == "target_sources":
                self.add_sources(target, [a for a in args[1:] if a not in KEYWORDS], here)
            elif command == "target_include_directories":
                for word in args[1:]:
                    if word not in KEYWORDS and word not in ("SYSTEM", "BEFORE", "AFTER"):
                        path = self.path_of(word, here)
                        if path:
                            self.include_dirs.add(path)
            elif command == "target_link_libraries":
                scope = "PUBLIC"  # the plain signature passes its items on like PUBLIC
                for word in args[1:]:
                    if word in KEYWORDS:
                        scope = word
                    elif "$<" not in word and "${" not in word:
                        self.links.setdefault(target, []).append((word, scope))
            elif command in self.functions and command not in calling:  # a recursive call adds nothing
                params, body = self.functions[command]
                inner = dict(variables)
                for k, param in enumerate(params):
                    inner[param] = args[k] if k < len(args) else ""
                inner["ARGN"] = args[len(params):]
                self.run(body, here, inner, cmake_file, calling + (command,))

    def source_paths(self, words, here):
        paths = set()
        for word in words:
            if word in TARGET_OPTIONS or word in KEYWORDS:
                continue
            path = self.path_of(word, here)
            if path and path.endswith(SOURCE_ENDINGS):
                paths.add(path)
        return paths

    def add_sources(self, target, words, here):
        for path in self.source_paths(words, here):
            self.sources.setdefault(target, set()).add(path)
            self.listed.add(path)

    def libraries(self):
        return {t for t, kind in self.kinds.items() if kind == "library"}

    def reach(self, target, through=("PUBLIC", "PRIVATE", "INTERFACE")):
        """The targets whose headers `target` may include: its links in the scopes `through`, then
        the PUBLIC and INTERFACE links of each of those, transitively."""
        seen, todo = set(), [d for d, scope in self.links.get(target, []) if scope in through]
        while todo:
            dep = todo.pop()
            if dep in seen:
                continue
            seen.add(dep)
            todo.extend(d for d, scope in self.links.get(dep, []) if scope != "PRIVATE")
        return seen


# ---- the check ----

def rel(root, path):
    return os.path.relpath(path, root)


class Tree:
    def __init__(self, root):
        self.root = root
        self.project = Project(root)
        self.files = list(source_files(root))
        self.owners = {}  # file -> set of targets
        for target, paths in self.project.sources.items():
            for path in paths:
                self.owners.setdefault(path, set()).add(target)
        self.give_headers_owners()
        self.includes = {path: self.read_includes(path) for path in self.files}

    def give_headers_owners(self):
        by_folder = {}
        for path, targets in self.owners.items():
            by_folder.setdefault(os.path.dirname(path), set()).update(targets)
        libraries = self.project.libraries()
        for path in self.files:
            if path in self.owners or not path.endswith(HEADER_ENDINGS):
                continue
            stem = os.path.splitext(path)[0]
            paired = set()
            for ending in SOURCE_ENDINGS:
                if ending not in HEADER_ENDINGS:
                    paired |= self.owners.get(stem + ending, set())
            if paired:
                self.owners[path] = paired
                continue
            folder_libraries = by_folder.get(os.path.dirname(path), set()) & libraries
            if len(folder_libraries) == 1:
                self.owners[path] = set(folder_libraries)

    def resolve(self, including, name, angle):
        """The file an include names: a quoted name is looked for beside the including file first, then
        under the include folders, as the compiler does; a name in angle brackets only under those."""
        bases = sorted(self.project.include_dirs)
        if not angle:
            bases.insert(0, os.path.dirname(including))
        for base in bases:
            path = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(path):
                return path
        return None

    def read_includes(self, path):
        found = []
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                include = include_of(line)
                if include:
                    name, angle = include
                    resolved = self.resolve(path, name, angle)
                    if resolved and resolved.startswith(self.root + os.sep):
                        found.append((("<%s>" if angle else '"%s"') % name, resolved))
        return found

    def contexts(self):
        """Each file with the targets in whose context its includes are judged: its owners, or, for
        a header that no library owns, every target one of whose files includes it."""
        contexts = {path: set(targets) for path, targets in self.owners.items()}
        changed = True
        while changed:
            changed = False
            for path in self.files:
                for _, included in self.includes.get(path, []):
                    if included in self.owners:
                        continue
                    new = contexts.get(path, set()) - contexts.get(included, set())
                    if new:
                        contexts.setdefault(included, set()).update(new)
                        changed = True
        return contexts

    def public_headers(self):
        """Per library, its headers that a file of another target includes, and what those include of
        the library's own."""
        public = {}
        contexts = self.contexts()
        for path in self.files:
            for _, included in self.includes.get(path, []):
                for owner in self.owners.get(included, set()):
                    if self.project.kinds.get(owner) == "library" and contexts.get(path, set()) - {owner}:
                        public.setdefault(owner, set()).add(included)
        changed = True
        while changed:
            changed = False
            for library, headers in public.items():
                for header in list(headers):
                    for _, included in self.includes.get(header, []):
                        if library in self.owners.get(included, set()) and included not in headers:
                            headers.add(included)
                            changed = True
        return public

    def check(self):
        project, root = self.project, self.root
        offences = ["%s: listed by no target" % rel(root, path) for path in self.files
                    if not path.endswith(HEADER_ENDINGS) and path not in project.listed]
        contexts = self.contexts()
        public = self.public_headers()
        for path in self.files:
            for name, included in self.includes[path]:
                owners = self.owners.get(included, set())
                if not owners:
                    continue
                for target in sorted(contexts.get(path, set())):
                    if target in owners:
                        continue
                    reach = project.reach(target)
                    if not owners & reach:
                        offences.append('%s: #include %s: %s does not link %s, which holds it'
                                        % (rel(root, path), name, target, " or ".join(sorted(owners))))
                    elif path in public.get(target, set()) and not owners & project.reach(
                            target, through=("PUBLIC", "INTERFACE")):
                        offences.append('%s: #include %s: a public header of %s includes %s, which %s links '
                                        'only PRIVATE' % (rel(root, path), name, target,
                                                          " or ".join(sorted(owners & reach)), target))
        offences += self.foreign_members(contexts)
        offences += self.needless_public_links(public)
        offences += self.history_comments()
        return offences

    def history_comments(self):
        offences = []
        for path in self.files:
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f):
                    comment = line.find("//")
                    if comment >= 0 and HISTORY.search(line, comment):
                        offences.append("%s:%d: the comment tells the code's history, not what it does and why: %s"
                                        % (rel(self.root, path), number + 1, line.strip()))
        return offences

    def foreign_members(self, contexts):
        """Definitions, in a source of one target, of members of a class that only another library's
        headers declare."""
        declaring = {}  # class name -> set of (library, header)
        declaration = re.compile(r"^\s*(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\b(?![^;{]*;)")
        for path in self.files:
            if not path.endswith(HEADER_ENDINGS):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = declaration.match(line)
                    if m:
                        for owner in self.owners.get(path, set()):
                            declaring.setdefault(m.group(1), set()).add((owner, path))
        definition = re.compile(r"^[A-Za-z_][^;(]*?\b(\w+)::(~?\w+)\s*\(")
        offences = []
        for path in self.files:
            if path.endswith(HEADER_ENDINGS):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            for number, line in enumerate(lines):
                m = definition.match(line)
                if not m or line.rstrip().endswith(";"):
                    continue
                holders = declaring.get(m.group(1), set())
                for target in sorted(contexts.get(path, set())):
                    if not holders or any(owner == target for owner, _ in holders):
                        continue
                    owner, header = sorted(holders)[0]
                    offences.append("%s:%d: %s defines %s::%s, which %s declares (%s): %s would need %s"
                                    % (rel(self.root, path), number + 1, target, m.group(1), m.group(2),
                                       owner, rel(self.root, header), owner, target))
        return offences

    def needless_public_links(self, public):
        holders = {}
        for path, targets in self.owners.items():
            if path.endswith(HEADER_ENDINGS):
                for target in targets:
                    holders.setdefault(target, set()).add(path)
        offences = []
        for library in sorted(self.project.libraries()):
            for dep, scope in self.project.links.get(library, []):
                if scope == "PRIVATE" or dep not in holders:
                    continue
                used = any(included in holders[dep]
                           for header in public.get(library, set())
                           for _, included in self.includes.get(header, []))
                if not used:
                    offences.append("%s: %s links %s %s, but none of its public headers includes it"
                                    % (rel(self.root, self.project.declared_in[library]), library, dep, scope))
        return offences


# ---- counting ----

def include_arrows(root):
    src = os.path.join(root, "src")
    folders = set()
    for dirpath, _, files in os.walk(src):
        if any(f.endswith(SOURCE_ENDINGS) for f in files):
            folders.add(os.path.relpath(dirpath, src))
    arrows = {}
    for dirpath, _, files in os.walk(src):
        source_folder = os.path.relpath(dirpath, src)
        for name in files:
            if not name.endswith(SOURCE_ENDINGS):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    include = include_of(line)
                    if not include or "/" not in include[0]:
                        continue
                    target_folder = os.path.dirname(include[0])
                    if target_folder in folders and target_folder != source_folder:
                        key = (source_folder, target_folder)
                        arrows[key] = arrows.get(key, 0) + 1
    return arrows


def link_arrows(project):
    libraries = {t for t in project.libraries() if project.sources.get(t)}
    arrows = {}
    for target in sorted(libraries):
        for dep, scope in project.links.get(target, []):
            if dep in libraries:
                arrows[(target, dep)] = scope
    return arrows


def main(argv):
    root = default_root()
    if "--root" in argv:
        root = os.path.abspath(argv[argv.index("--root") + 1])
    if "--check" in argv:
        offences = Tree(root).check()
        for line in offences:
            print(line)
        if offences:
            print("%d offence(s) against the layering: list every source in a target, include only from what "
                  "the target links, link PUBLIC what public headers include, define members where they are "
                  "declared, and say in comments what the code does" % len(offences),
                  file=sys.stderr)
            return 1
        return 0
    listing = "--list" in argv
    includes = include_arrows(root)
    links = link_arrows(Project(root))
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
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
