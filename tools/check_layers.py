#!/usr/bin/env python3
"""Checks that the source folders include one another one way only.

Every `#include "folder/..."` line under src/ and refhost/ is mapped to the
folder it names; a folder may include from itself and from folders below it
in LAYERS, never from one above. The reference host may use only the folders
in REFHOST_USES. The folder graph must also be free of cycles, and each
folder's library (src/<folder>/CMakeLists.txt, DEPS) links exactly the
folders it includes. Exits non-zero naming each offending file and include.

Usage: check_layers.py [ROOT] [--graph]
"""
import os
import re
import sys

# Bottom to top.
LAYERS = ["base", "platform", "host", "data", "db", "ui", "dbctrls",
          "tables", "catalogue", "phenomena", "plugin"]
# The reference host and its program stay on the host's side of the contract.
REFHOST_USES = {"base", "platform", "host", "data", "db", "ui", "refhost"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_EXT = (".h", ".hpp", ".cc", ".cpp", ".c", ".inc")


def folder_of(root, path):
    rel = os.path.relpath(path, root).split(os.sep)
    if rel[0] == "src":
        return rel[1]
    return rel[0]  # refhost


def included_folder(include, own):
    first = include.split("/", 1)[0]
    if "/" not in include:
        return own  # a file beside the includer
    if first in LAYERS or first == "refhost":
        return first
    return None  # a system or third-party header spelt with quotes


def scan(root):
    edges = {}  # (from, to) -> first (file, line, include)
    for top in ("src", "refhost"):
        base = os.path.join(root, top)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                own = folder_of(root, path)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for no, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = included_folder(m.group(1), own)
                        if target is None or target == own:
                            continue
                        where = (os.path.relpath(path, root), no, m.group(1))
                        edges.setdefault((own, target), []).append(where)
    return edges


LIBRARY = re.compile(r"paz_library\(\s*paz_(\w+)(.*?)\)", re.S)


def declared_deps(root):
    """Folder -> the folders its library names after DEPS."""
    deps = {}
    for folder in LAYERS:
        path = os.path.join(root, "src", folder, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in LIBRARY.finditer(text):
            words = m.group(2).split()
            after = words[words.index("DEPS") + 1:] if "DEPS" in words else []
            deps[m.group(1)] = {w[4:] for w in after if w.startswith("paz_") and w[4:] in LAYERS}
    return deps


def find_cycle(graph):
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    edges = scan(root)
    if "--graph" in argv:
        for (a, b) in sorted(edges):
            print(f"{a} -> {b}")
        return 0

    errors = []
    for (a, b), places in sorted(edges.items()):
        if a == "refhost":
            bad = b not in REFHOST_USES
            why = f"the reference host may use only {', '.join(sorted(REFHOST_USES - {'refhost'}))}"
        elif a not in LAYERS:
            bad, why = True, f"folder src/{a} is not in the layer order"
        elif b not in LAYERS:
            bad, why = True, f"src/{a} includes from {b}, which is not a layer"
        else:
            bad = LAYERS.index(b) > LAYERS.index(a)
            why = f"{a} lies below {b}"
        if bad:
            for file, no, inc in places:
                errors.append(f'{file}:{no}: includes "{inc}": {why}')

    graph = {}
    for (a, b) in edges:
        graph.setdefault(a, set()).add(b)
    cycle = find_cycle(graph)
    if cycle:
        errors.append("folder include cycle: " + " -> ".join(cycle))

    for folder, linked in sorted(declared_deps(root).items()):
        used = {b for (a, b) in edges if a == folder}
        for b in sorted(used - linked):
            errors.append(f"src/{folder}/CMakeLists.txt: paz_{folder} includes from {b} "
                          f"but does not list paz_{b} in DEPS")
        for b in sorted(linked - used):
            errors.append(f"src/{folder}/CMakeLists.txt: paz_{folder} lists paz_{b} in DEPS "
                          f"but includes nothing of {b}")

    if errors:
        print("Layer violations (order, bottom to top: " + " -> ".join(LAYERS) + "):")
        for e in errors:
            print("  " + e)
        return 1
    print(f"layers ok: {len(edges)} folder dependencies, no upward include, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
