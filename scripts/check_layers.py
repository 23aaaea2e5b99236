#!/usr/bin/env python3
"""Fails when a source under src/ includes a header of a layer it may not use.

Each layer may include its own headers and those of the layers listed for it below; the
list mirrors the libraries' link dependencies in src/CMakeLists.txt. Usage:
    check_layers.py [source root, default: the src folder beside this script's folder]
"""

import pathlib
import re
import sys

# Layer -> layers it may include (transitively closed below). The longest matching folder
# prefix decides a file's layer, so link/frames and link/net are layers of their own.
ALLOWED = {
    "link/frames": [],
    "link/net": ["link/frames"],
    "core": ["link/net"],
    "access": ["core"],
    "report": ["core"],
    "link": ["core", "access"],
    "history": ["core"],
    "monitor": ["link", "report", "history"],
    "control": ["monitor", "link", "report", "access", "history"],
    "persist": ["link", "access"],
    # Remote control sees the application through its own port (remote/remote_port.h) only.
    "remote": ["core", "access", "persist"],
    "app": ["control", "monitor", "persist", "link", "report", "access", "remote"],
    "ui": ["app"],
    "config_tool": ["link/net"],
    # The program holds the headless application only; the window is the module it loads.
    "main.cpp": ["app"],
    "window_main.cpp": ["ui"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def closure(layer, seen=None):
    seen = set() if seen is None else seen
    for dep in ALLOWED[layer]:
        if dep not in seen:
            seen.add(dep)
            closure(dep, seen)
    return seen


def layer_of(relative):
    """The layer of a path relative to src/, or None when it belongs to none."""
    best = None
    for layer in ALLOWED:
        if relative == layer or relative.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def check(root):
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        own = layer_of(rel)
        if own is None:
            problems.append(f"{rel}: in no layer; add its folder to scripts/check_layers.py")
            continue
        allowed = closure(own) | {own}
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            target_layer = layer_of(target)
            if target_layer is None:
                continue  # a header beside the file or of another project
            if target_layer not in allowed:
                line = text.count("\n", 0, match.start()) + 1
                problems.append(f"{rel}:{line}: layer '{own}' includes '{target}' of layer '{target_layer}'")
    return problems


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layering")
        return 1
    print("layering holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
