#!/usr/bin/env python3
"""Lists file-local names that two C++ files of one batch folder share.

The libraries are compiled in batches per src/<folder> (and per tests/<folder> for the test
support libraries): files of one folder may be compiled as one, so a helper in an anonymous
namespace, a static function or variable, a namespace-scope const or a macro must be named
once per folder. The build only sees clashes between files that happen to share a batch; this
looks at the whole folder, so adding a file never brings one to light later.

    scripts/unity-names.py [folder...]    (default: every folder under src/ and tests/support)

Prints "folder: name (file, file)" for each clash and exits 1 when there is one. It reads
declarations with a light scanner, not a compiler: it may miss an odd one, never invents one
from a comment or a string.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_assert",
    "operator", "noexcept", "requires", "const", "constexpr", "static", "inline", "auto",
    "template", "typename", "struct", "class", "enum", "union", "using", "namespace", "int",
    "bool", "char", "void", "double", "float", "long", "short", "unsigned", "signed",
}


def strip(text):
    """Blanks comments, string and character literals, keeping line structure."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and j - i > 3:
                out.append(c)
                i += 1
                continue
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def macros(text):
    names = set()
    for m in re.finditer(r"^\s*#\s*define\s+(\w+)", text, re.M):
        names.add(m.group(1))
    # Undefined again at the end of the file: local to it.
    for m in re.finditer(r"^\s*#\s*undef\s+(\w+)", text, re.M):
        names.discard(m.group(1))
    return names


def declared_name(statement):
    """The name a namespace-scope statement declares, or None."""
    s = " ".join(statement.split())
    if not s or s.startswith(("using namespace", "#", "friend", "extern \"")):
        return None
    m = re.match(r"(?:enum\s+(?:class|struct)\s+|enum\s+|struct\s+|class\s+|union\s+)"
                 r"(?:\[\[.*?\]\]\s*)?(\w+)", s)
    if m:
        return m.group(1)
    m = re.match(r"using\s+(\w+)\s*=", s)
    if m:
        return m.group(1)
    # A function: the name before the first '(' at this level, unless it is an initialiser.
    head = s
    eq = re.search(r"(?<![=!<>])=(?!=)", s)
    paren = s.find("(")
    brace = s.find("{")
    if paren >= 0 and (eq is None or paren < eq.start()) and (brace < 0 or paren < brace):
        m = re.search(r"([~\w:]+)\s*$", s[:paren])
        if m and m.group(1) not in KEYWORDS and "::" not in m.group(1):
            return m.group(1)
        return None
    cut = min([x for x in (eq.start() if eq else -1, brace, s.find("[")) if x >= 0], default=len(s))
    head = s[:cut]
    m = re.search(r"([\w:]+)\s*$", head)
    if m and m.group(1) not in KEYWORDS and "::" not in m.group(1) and " " in head.strip():
        return m.group(1)
    return None


def file_locals(path):
    """Names with internal linkage a .cpp file defines: [(qualified name, kind)]."""
    text = strip(open(path, encoding="utf-8", errors="replace").read())
    found = set()
    for name in macros(text):
        found.add(("#" + name, None))
    # Drop preprocessor lines so their text is not read as code.
    text = re.sub(r"^\s*#.*?(?<!\\)$", "", text, flags=re.M | re.S)
    stack = []  # entries: ("anon", None) | ("ns", name) | ("block", None)
    statement = []
    i, n = 0, len(text)
    depth_paren = 0
    while i < n:
        c = text[i]
        at_scope = all(kind != "block" for kind, _ in stack)
        if c == "(":
            depth_paren += 1
        elif c == ")":
            depth_paren -= 1
        if c == "{" and depth_paren == 0:
            s = " ".join("".join(statement).split())
            m = re.search(r"(?:^|\s)namespace(?:\s+([\w:]+))?\s*$", s)
            if at_scope and m:
                stack.append(("ns", m.group(1)) if m.group(1) else ("anon", None))
                statement = []
            else:
                if at_scope:
                    record(found, stack, s, True)
                stack.append(("block", None))
                statement = ["{"] if at_scope else []
            i += 1
            continue
        if c == "}" and depth_paren == 0:
            if stack:
                kind, _ = stack.pop()
                if kind == "block" and all(k != "block" for k, _ in stack):
                    # End of a definition at namespace scope; a following ';' ends it.
                    statement = []
                elif kind != "block":
                    statement = []
            i += 1
            continue
        if at_scope:
            if c == ";" and depth_paren == 0:
                record(found, stack, " ".join("".join(statement).split()), False)
                statement = []
            else:
                statement.append(c)
        i += 1
    return found


def record(found, stack, s, opens_block):
    s = re.sub(r"^template\s*<.*?>\s*", "", s)
    if not s or s.startswith("{"):
        return
    anon = any(kind == "anon" for kind, _ in stack)
    qual = "::".join(name for kind, name in stack if kind == "ns" and name)
    words = s.split()
    is_static = "static" in words[:2]
    is_const = re.match(r"^(?:static\s+)?(?:constexpr|const)\b", s) is not None \
        and "(" not in s.split("=")[0]
    if not (anon or is_static or is_const):
        return
    name = declared_name(s)
    if name:
        # The same alias twice is allowed; anything else named twice clashes.
        same = s if re.match(r"using\s+\w+\s*=", s) else None
        found.add(((qual + "::" if qual else "") + name, same))


def folders(args):
    if args:
        return [os.path.abspath(a) for a in args]
    result = []
    for base in ("src", "tests/support", "tests/fuzz"):
        top = os.path.join(ROOT, base)
        if base == "src":
            result += [os.path.join(top, d) for d in sorted(os.listdir(top))
                       if os.path.isdir(os.path.join(top, d))]
        else:
            result.append(top)
    return result


def main():
    clashes = 0
    for folder in folders(sys.argv[1:]):
        owners = defaultdict(list)
        aliases = defaultdict(set)
        for dirpath, _, files in os.walk(folder):
            for f in sorted(files):
                if f.endswith(".cpp") and not f.startswith("tst_"):
                    path = os.path.join(dirpath, f)
                    for name, alias in file_locals(path):
                        owners[name].append(os.path.relpath(path, ROOT))
                        aliases[name].add(alias)
        for name, paths in sorted(owners.items()):
            if len(paths) > 1 and (None in aliases[name] or len(aliases[name]) > 1):
                clashes += 1
                print(f"{os.path.relpath(folder, ROOT)}: {name} ({', '.join(paths)})")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
