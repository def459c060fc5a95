#!/usr/bin/env python3
"""Sorts test files into batches, each compiled as one program (see tests/CMakeLists.txt).

    scripts/test-batches.py MOST OUTDIR FILE...     (paths relative to tests/, run from there)

A batch holds files of one folder only (tests/<folder> with everything under it), at most
MOST of them. Most files are compiled each inside a namespace of its own: their includes are
read first, outside it (every header has a guard, so the file's own includes then read
nothing), and whatever the file declares at namespace scope (helpers, its test class, a
using-directive) stays its own. Only macros and the test's name must then differ. A file
whose text can't be closed in a namespace (a Q_DECLARE_METATYPE, a specialisation or a
declaration in Qt's or the standard library's namespace, a macro or condition ahead of its
includes) is compiled as it is: no two such files of a batch define the same name at
namespace scope, and one with a using-declaration or using-directive at namespace scope
comes last, one per batch. The two kinds of file never share a program.

Writes OUTDIR/<program>.cpp for each batch of two or more files (only when its text changes,
so nothing rebuilds for nothing) and prints one line per batch: the program's name ("-"
for a file left alone), its folder, then its files, separated by "|".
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

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
# Text that must stay at global scope: Qt's metatype declarations, specialisations, and
# declarations reopening Qt's, QtTest's or the standard library's namespaces.
GLOBAL_ONLY = re.compile(
    r'Q_DECLARE_METATYPE|^\s*template\s*<\s*>|^\s*namespace\s+(?:QTest|std|QtPrivate)\b'
    r'|extern\s+"C"', re.M)


class TestFile:
    def __init__(self, path):
        self.path = path
        raw = open(path, encoding="utf-8", errors="replace").read()
        text = unity_names.strip(raw)
        self.test = "file " + os.path.splitext(os.path.basename(path))[0]
        self.macros = {"#" + name for name in unity_names.macros(text)}
        # Include lines read from the file as written (the stripped text has no names in
        # quotes); the stripped text says where each one stands.
        self.includes = [(m.start(), m.group(1), m.group(2)) for m in INCLUDE.finditer(raw)
                         if not m.group(2).endswith(".moc")]
        last_include = max((pos for pos, _, _ in self.includes), default=-1)
        directive_first = re.search(r"^\s*#\s*(?:if|define|undef)", text, re.M)
        self.wrapped = not GLOBAL_ONLY.search(text) and not (
            directive_first and directive_first.start() < last_include)
        self.names = self.macros | {self.test}
        self.leaks = False
        if not self.wrapped:
            self.names |= {name for name, alias in unity_names.file_locals(path) if alias is None}
            for m in re.finditer(r"Q_DECLARE_METATYPE\s*\((.*?)\)\s*$", raw, re.M):
                self.names.add("metatype " + "".join(m.group(1).split()))
            self.leaks = re.search(r"^using\s+(?!\w+\s*=)", text, re.M) is not None

    def hoisted_includes(self):
        """The file's includes as the generated source must spell them."""
        lines = []
        for _, kind, name in self.includes:
            local = os.path.join(os.path.dirname(os.path.abspath(self.path)), name)
            if kind == '"' and os.path.exists(local):
                lines.append('#include "%s"' % os.path.normpath(local))
            else:
                lines.append("#include %s%s%s" % (kind, name, '"' if kind == '"' else ">"))
        return lines


class Batch:
    def __init__(self):
        self.files = []
        self.names = set()
        self.leaky = None

    def size(self):
        return len(self.files) + (self.leaky is not None)

    def takes(self, most, f):
        # A file at global scope would see the headers the wrapped files bring in ahead of
        # their namespaces (an alias there can take a name its using-directive expects), so
        # the two kinds never share a program.
        kind = self.files[0].wrapped if self.files else (self.leaky.wrapped if self.leaky else f.wrapped)
        return kind == f.wrapped and self.size() < most and not (f.names & self.names) \
            and not (f.leaks and self.leaky)

    def add(self, f):
        if f.leaks:
            self.leaky = f
        else:
            self.files.append(f)
        self.names |= f.names

    def ordered(self):
        # The one that leaks names last, so it leaks into nothing.
        return self.files + ([self.leaky] if self.leaky else [])


def source(batch):
    out = ["// Generated by scripts/test-batches.py: these test files are compiled as one program.",
           '#include "TestBatch.h"']
    for f in batch.ordered():
        full = os.path.abspath(f.path)
        if f.wrapped:
            out += f.hoisted_includes()
            space = "korvane_batch_" + re.sub(r"\W", "_", os.path.splitext(f.path)[0])
            out += ["namespace %s {" % space, '#include "%s"' % full, "} // namespace %s" % space]
        else:
            out.append('#include "%s"' % full)
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    try:
        if open(path, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    most = max(1, int(sys.argv[1]))
    outdir = sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    folders = {}
    for path in sys.argv[3:]:
        folders.setdefault(path.split("/")[0], []).append(path)
    written = set()
    for folder, paths in sorted(folders.items()):
        batches = []
        files = [TestFile(p) for p in sorted(paths)]
        for f in files:
            batch = next((b for b in batches if b.takes(most, f)), None)
            if batch is None:
                batch = Batch()
                batches.append(batch)
            batch.add(f)
        count = 0
        for batch in batches:
            members = batch.ordered()
            program = "-"
            if len(members) > 1:
                count += 1
                program = "%s_tests_%d" % (folder, count)
                write_if_changed(os.path.join(outdir, program + ".cpp"), source(batch))
                written.add(program + ".cpp")
            print("|".join([program, folder] + [f.path for f in members]))
    # Sources of batches that are no more.
    for stale in set(os.listdir(outdir)) - written:
        if stale.endswith(".cpp"):
            os.remove(os.path.join(outdir, stale))


if __name__ == "__main__":
    main()
