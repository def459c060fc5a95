#!/usr/bin/env python3
"""Sorts test files into batches, each compiled as one program (see tests/CMakeLists.txt).

    scripts/test-batches.py MOST FILE...     (paths relative to tests/, run from there)

A batch holds files of one folder only (tests/<folder> with everything under it), at most MOST of them, and never two files that
define the same name at namespace scope (a helper, a test class, a macro, a declared meta
type): such files are compiled as one, so a shared name would clash. A file with a
using-declaration or using-directive at namespace scope changes how the files after it read
their names, so it comes last in its batch, and a batch has at most one such file. Prints one line per
batch: the folder, then its files, separated by "|".
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
unity_names = __import__("unity-names")


def record_every_name(found, stack, s, opens_block):
    """The scanner's record(), for names of any linkage: in one program they all meet."""
    s = re.sub(r"^template\s*<.*?>\s*", "", s)
    if not s or s.startswith("{"):
        return
    qual = "::".join(name for kind, name in stack if kind == "ns" and name)
    name = unity_names.declared_name(s)
    if name:
        same = s if re.match(r"using\s+\w+\s*=", s) else None
        found.add(((qual + "::" if qual else "") + name, same))


unity_names.record = record_every_name


def names(path):
    found = {name for name, alias in unity_names.file_locals(path) if alias is None}
    text = open(path, encoding="utf-8", errors="replace").read()
    for m in re.finditer(r"Q_DECLARE_METATYPE\s*\((.*?)\)\s*$", text, re.M):
        found.add("metatype " + "".join(m.group(1).split()))
    return found


def leaks_names(path):
    """A using-declaration or using-directive at namespace scope (not an alias)."""
    text = unity_names.strip(open(path, encoding="utf-8", errors="replace").read())
    return re.search(r"^using\s+(?!\w+\s*=)", text, re.M) is not None


def main():
    most = max(1, int(sys.argv[1]))
    folders = {}
    for path in sys.argv[2:]:
        folders.setdefault(path.split("/")[0], []).append(path)
    for folder, paths in sorted(folders.items()):
        batches = []  # [files, names, the file that leaks names or None]
        for path in sorted(paths):
            mine = names(path)
            leaks = leaks_names(path)
            for batch in batches:
                files, taken, leaky = batch
                if len(files) + (leaky is not None) < most and not (mine & taken) \
                        and not (leaks and leaky):
                    if leaks:
                        batch[2] = path
                    else:
                        files.append(path)
                    taken |= mine
                    break
            else:
                batches.append([[] if leaks else [path], set(mine), path if leaks else None])
        for files, _, leaky in batches:
            print("|".join([folder] + files + ([leaky] if leaky else [])))


if __name__ == "__main__":
    main()
