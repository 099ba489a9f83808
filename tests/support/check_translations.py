#!/usr/bin/env python3
"""Checks that a program's Chinese catalogues translate every text of its sources.

lupdate reads the program's sources (its own and the shared dialogs and
keyboard it shows) into a copy of each catalogue; any entry it leaves
unfinished is a text shown in English on a Chinese panel, and fails the check
with its context and text. The catalogues themselves are not touched.

usage: check_translations.py <lupdate> <source tree> [program]              check the tree
       check_translations.py --self-test <lupdate> <source tree> [program]  show that a text
                                                 added untranslated fails the check
program: supervisor (the default) or runtime.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import html

LANGUAGES = ("zh_CN", "zh_TW")
SHARED = ["softkeypad", "platform/PanelWidgets"]
# program: its catalogues' folder, the sources lupdate reads, a context of its own.
PROGRAMS = {
    "supervisor": ("autostart/translations", ["autostart", *SHARED], "ImportExportPage"),
    "runtime": ("runtime/translations", ["runtime", "service", *SHARED], "RecipeView"),
}
MESSAGE = re.compile(r"<context>\s*<name>(.*?)</name>|<message[^>]*>.*?</message>", re.S)


def unfinished(catalogue):
    found, context = [], ""
    for match in MESSAGE.finditer(catalogue.read_text(encoding="utf-8")):
        if match.group(1) is not None:
            context = html.unescape(match.group(1))
            continue
        block = match.group(0)
        if 'type="unfinished"' in block:
            source = re.search(r"<source>(.*?)</source>", block, re.S)
            found.append(f"{context}: {html.unescape(source.group(1)) if source else '?'}")
    return found


def problems(lupdate, tree, program, extra_source=None):
    folder, own_sources, _ = PROGRAMS[program]
    found = []
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        sources = [str(tree / source) for source in own_sources]
        if extra_source is not None:
            added = work / "added.cpp"
            added.write_text(extra_source, encoding="utf-8")
            sources.append(str(added))
        for language in LANGUAGES:
            copy = work / f"{language}.ts"
            shutil.copyfile(tree / folder / f"{language}.ts", copy)
            run = subprocess.run([lupdate, "-silent", "-no-obsolete", *sources, "-ts", str(copy)],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                found.append(f"{language}: lupdate failed: {run.stderr.strip()}")
                continue
            found += [f"{language}: not translated: {text}" for text in unfinished(copy)]
    return found


def main(argv):
    selftest = "--self-test" in argv
    args = [a for a in argv[1:] if a != "--self-test"]
    if len(args) not in (2, 3) or (len(args) == 3 and args[2] not in PROGRAMS):
        print(__doc__)
        return 2
    lupdate, tree = args[0], pathlib.Path(args[1])
    program = args[2] if len(args) == 3 else "supervisor"
    folder, own_sources, context = PROGRAMS[program]
    if selftest:
        if problems(lupdate, tree, program):
            print("the tree itself fails the check")
            return 1
        added = ('#include <QCoreApplication>\n'
                 f'QString added() {{ return QCoreApplication::translate("{context}", '
                 '"A text added without its translations"); }\n')
        caught = [p for p in problems(lupdate, tree, program, added) if "A text added without" in p]
        if len(caught) != len(LANGUAGES):
            print("a text added untranslated passed:", caught)
            return 1
        print("an untranslated text fails the check in", ", ".join(LANGUAGES))
        return 0
    found = problems(lupdate, tree, program)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} text(s) without a translation: run lupdate -no-obsolete "
              f"{' '.join(own_sources)} -ts {folder}/<language>.ts and translate them")
        return 1
    print(f"every text of the {program} is translated in", ", ".join(LANGUAGES))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
