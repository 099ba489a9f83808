#!/usr/bin/env python3
"""Holds the READMEs to the code.

A README's "Not built" passages (a section headed "## Not built ..." up to
the next heading, or a paragraph's sentences from "Not built yet" / "Not built
here" / "Not built:" on) name nothing the tree builds: a class in backticks
whose header exists without a stand-in marker ("// Stand-in for ..." or
"// Not built yet: ...") fails, and so does a folder in backticks that holds
sources.

usage: check_readmes.py <source tree>              check the tree
       check_readmes.py --self-test <source tree>  show that the check catches its faults
"""
import pathlib
import re
import subprocess
import sys

HEADING = re.compile(r"^## Not built[^\n]*\n(.*?)(?=^#{1,3} |\Z)", re.M | re.S)
SENTENCE = re.compile(r"Not built(?: yet| here)?\b[^\n]*(?:\n(?!\s*\n)[^\n]*)*")
CLASS = re.compile(r"`([A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*)`")
FOLDER = re.compile(r"`([\w./-]+/)`")
MARKER = re.compile(r"^// (?:Stand-in for|Not built yet:)", re.M)
SKIP_DIRS = ("node_modules/", "/build", "build-")


def tracked(tree):
    out = subprocess.run(["git", "-C", str(tree), "ls-files"], capture_output=True, text=True)
    if out.returncode != 0:   # not a checkout (an exported tree): every file
        return [p.relative_to(tree).as_posix() for p in tree.rglob("*") if p.is_file()]
    return out.stdout.splitlines()


def headers(tree, files):
    found = {}
    for name in files:
        if name.endswith(".h") and not name.startswith("tests/"):
            found.setdefault(pathlib.PurePosixPath(name).stem, []).append(name)
    return found


def passages(text):
    for match in HEADING.finditer(text):
        yield match.group(1)
    for match in SENTENCE.finditer(text):
        yield match.group(0)


def readme_problems(tree, readme, text, known):
    found = []
    base = (tree / readme).parent
    for passage in passages(text):
        for name in set(CLASS.findall(passage)):
            for header in known.get(name, []):
                if not MARKER.search((tree / header).read_text(encoding="utf-8", errors="replace")):
                    found.append(f"{readme}: names {name} as not built, but {header} builds it")
                    break
        for folder in set(FOLDER.findall(passage)):
            for root in (base, tree):
                where = root / folder
                if where.is_dir() and any(where.rglob("*.cpp")):
                    found.append(f"{readme}: names {folder} as not built, but it holds sources")
                    break
    return found


def problems(tree, extra=None):
    files = [f for f in tracked(tree) if not any(s in f for s in SKIP_DIRS)]
    known = headers(tree, files)
    readmes = {name: (tree / name).read_text(encoding="utf-8", errors="replace")
               for name in files if name.endswith("README.md") and (tree / name).is_file()}
    readmes.update(extra or {})
    found = []
    for name, text in readmes.items():
        found += readme_problems(tree, name, text, known)
    return found


def self_test(tree):
    if problems(tree):
        return ["the tree itself fails the check"]
    failures = []
    built = next(iter(sorted(n for n, hs in headers(tree, tracked(tree)).items()
                             if n[0].isupper() and not MARKER.search((tree / hs[0]).read_text(errors="replace")))))
    cases = {
        "a README listing a built class as not built": {"runtime/README.md": f"## Not built yet\n- `{built}`\n"},
        "a README sentence naming a built class": {"README.md": f"Intro. Not built yet: the `{built}` page.\n"},
        "a README naming a folder of sources as not built": {"README.md": "Not built here: `runtime/`.\n"},
    }
    for what, extra in cases.items():
        if not problems(tree, extra):
            failures.append(f"{what} passed")
    return failures


def main(argv):
    selftest = "--self-test" in argv
    args = [a for a in argv[1:] if a != "--self-test"]
    if len(args) != 1:
        print(__doc__)
        return 2
    tree = pathlib.Path(args[0]).resolve()
    found = self_test(tree) if selftest else problems(tree)
    for line in found:
        print(line)
    if not found:
        print("self-test: the check catches its faults" if selftest else "the READMEs hold to the code")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
