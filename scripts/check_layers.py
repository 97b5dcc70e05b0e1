#!/usr/bin/env python3
"""Checks that no source file includes a header of a layer it does not build on.

    scripts/check_layers.py [SRC_DIR]      (default: the src/ beside this script)

The layers are the narvo_library(...) and narvo_program(...) blocks of SRC_DIR/CMakeLists.txt,
lowest first. Each names its files (SOURCES, HEADERS, relative to SRC_DIR) and the layers
it builds on (USES). A header belongs to the layer of the .cpp with the same name unless
it is listed in HEADERS. A file may include headers of its own layer and of every layer it
reaches through USES; anything else is reported as

    FILE:LINE: includes HEADER of layer X from layer Y

The check also fails when a layer uses one declared after it (the order is the picture,
lowest first), when a source or header under SRC_DIR belongs to no layer (it would not be
built, or nobody would know where it stands), and when a listed file does not exist.
Exit status: 0 clean, 1 problems found, 2 the layer list cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".c")
HEADER_SUFFIXES = (".h", ".hpp")
BLOCK_KINDS = ("narvo_library", "narvo_program")
KEYWORDS = ("SOURCES", "HEADERS", "USES", "LINKS")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class LayerListError(Exception):
    pass


def strip_cmake_comments(text):
    # Good enough for this file: no '#' inside quoted arguments.
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_layers(cmake_path):
    """The layers in file order: a list of (name, {keyword: [arguments]})."""
    try:
        with open(cmake_path, encoding="utf-8") as f:
            text = strip_cmake_comments(f.read())
    except OSError as e:
        raise LayerListError(f"{cmake_path}: {e.strerror}")
    layers = []
    pattern = r"^\s*(" + "|".join(BLOCK_KINDS) + r")\s*\(([^()]*)\)"
    for match in re.finditer(pattern, text, re.MULTILINE):
        words = match.group(2).split()
        if not words:
            raise LayerListError(f"{cmake_path}: {match.group(1)} without a name")
        name, fields, current = words[0], {k: [] for k in KEYWORDS}, None
        for word in words[1:]:
            if word in KEYWORDS:
                current = word
            elif current is None:
                raise LayerListError(f"{cmake_path}: {name}: '{word}' before any keyword")
            else:
                fields[current].append(word)
        layers.append((name, fields))
    if not layers:
        raise LayerListError(f"{cmake_path}: no {' or '.join(BLOCK_KINDS)} blocks")
    return layers


def check(src_dir):
    """Returns the list of problems, each one line."""
    src_dir = os.path.normpath(src_dir)
    cmake_path = os.path.join(src_dir, "CMakeLists.txt")
    layers = read_layers(cmake_path)
    problems = []

    # Which layers each one may include: itself and, through USES, everything below.
    order = {name: i for i, (name, _) in enumerate(layers)}
    if len(order) != len(layers):
        raise LayerListError(f"{cmake_path}: a layer is declared twice")
    reach = {}
    for name, fields in layers:
        allowed = {name}
        for used in fields["USES"]:
            if used not in order:
                problems.append(f"{cmake_path}: {name} uses {used}, which is not a layer")
            elif order[used] >= order[name]:
                problems.append(f"{cmake_path}: {name} uses {used}, which is declared after it")
            else:
                allowed |= reach[used]
        reach[name] = allowed

    # Which layer each file belongs to.
    owner = {}

    def assign(path, layer):
        if path in owner and owner[path] != layer:
            problems.append(f"{cmake_path}: {path} is in both {owner[path]} and {layer}")
        owner[path] = layer

    for name, fields in layers:
        for path in fields["SOURCES"] + fields["HEADERS"]:
            path = os.path.normpath(path)
            if not os.path.isfile(os.path.join(src_dir, path)):
                problems.append(f"{cmake_path}: {name} lists {path}, which does not exist")
            assign(path, name)
    for name, fields in layers:
        for path in fields["SOURCES"]:
            stem, suffix = os.path.splitext(os.path.normpath(path))
            for header_suffix in HEADER_SUFFIXES:
                header = stem + header_suffix
                if suffix in SOURCE_SUFFIXES and header not in owner and \
                        os.path.isfile(os.path.join(src_dir, header)):
                    owner[header] = name

    # Every file under src/ has its place, then every quoted include is checked.
    files = []
    for root, _, names in os.walk(src_dir):
        for file_name in sorted(names):
            if file_name.endswith(SOURCE_SUFFIXES + HEADER_SUFFIXES):
                files.append(os.path.relpath(os.path.join(root, file_name), src_dir))
    for path in sorted(files):
        if path not in owner:
            problems.append(f"{os.path.join(src_dir, path)}: belongs to no layer "
                            f"(list it in {cmake_path})")
    for path in sorted(files):
        layer = owner.get(path)
        if layer is None:
            continue
        full = os.path.join(src_dir, path)
        with open(full, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                # Quoted includes are found beside the file first, then from src/.
                beside = os.path.normpath(os.path.join(os.path.dirname(path), match.group(1)))
                target = beside if beside in owner else os.path.normpath(match.group(1))
                target_layer = owner.get(target)
                if target_layer is None:
                    if os.path.isfile(os.path.join(src_dir, target)):
                        continue  # reported above as belonging to no layer
                    problems.append(f"{full}:{number}: includes {match.group(1)}, "
                                    f"which is not in src/")
                elif target_layer not in reach[layer]:
                    problems.append(f"{full}:{number}: includes {match.group(1)} of layer "
                                    f"{target_layer} from layer {layer}")
    return problems


def main(argv):
    src_dir = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    try:
        problems = check(src_dir)
    except LayerListError as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
