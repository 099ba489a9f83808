#!/usr/bin/env python3
"""Every source compiles on its own, checked on a unity build without a second build.

    scripts/compile-alone.py <build folder> [jobs]

In a unity batch a source may lean on a header that an earlier source of the
same batch included, and then breaks the one-source-per-unit builds
(scripts/tsan.sh, PANEL_UNITY_BUILD=OFF). The first source of a batch is
compiled ahead of the others and so already alone; each later one is parsed
here by itself (-fsyntax-only, no code made) with its batch's own command and
the code the batch puts ahead of every source.

A parse alone costs about what its whole batch costs in the build (the
headers are the work), so the check leans on ccache: an unchanged source with
unchanged headers costs a look-up, and a run spends at most
COMPILE_ALONE_SECONDS (default 120) of wall time on parses that miss. The
sources changed last go first (uncommitted ones, then by their last commit;
a batch counts as changed when a header it reads did), so a fresh change is
checked in the run that brings it; on a cold cache the
rest is covered over the next runs, and the summary says how many are left.
COMPILE_ALONE_SECONDS=0 checks every source whatever it takes.

Exit status 1 names each source that does not compile alone, with its first
errors.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import threading
import time

UNITY = re.compile(r"/Unity/unity_\d+_(cxx|c)\.(cxx|c)$")
INCLUDE = re.compile(r'^#include "([^"]+)"\s*$')


def headers(build):
    """The files each unity batch's object was last built from, by the batch's file."""
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True).stdout
    read, current = {}, None
    for line in deps.splitlines():
        if not line.startswith(" "):
            target = line.split(":", 1)[0]
            current = read.setdefault(target[:-2], []) if UNITY.search(target[:-2]) else None
        elif current is not None and line.strip():
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return read


def batches(build):
    """(command words, directory, sources in order, code ahead of each, the batch's
    files) of every unity batch."""
    compdb = subprocess.run(["ninja", "-C", build, "-t", "compdb"], check=True,
                            capture_output=True, text=True).stdout
    read = headers(build)
    for entry in json.loads(compdb):
        path = os.path.join(entry["directory"], entry["file"])
        if not UNITY.search(path) or not os.path.exists(path):
            continue
        used = read.get(os.path.relpath(path, build), [])
        sources, ahead, pending = [], [], []
        with open(path) as unity:
            for line in unity:
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                if name.endswith((".h", ".hpp")):
                    pending.append(name)
                else:
                    sources.append(name)
                    ahead, pending = pending, []
        yield shlex.split(entry["command"]), entry["directory"], sources, ahead, used


def alone(words, source, ahead, depfile):
    """The batch's command, turned into a parse of one source (ccache keeps the result)."""
    out, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF"):
            skip = True
        elif word != "-c" and not UNITY.search(word):
            out.append(word)
    for header in ahead:
        out += ["-include", header]
    # The dependency list lets ccache find an unchanged parse without
    # running the preprocessor (CCACHE_DEPEND).
    return out + ["-MF", depfile, "-fsyntax-only", source]


def changed_last(root):
    """Each file's rank, most recently changed first: uncommitted, then by last commit."""
    rank = {}
    status = subprocess.run(["git", "-C", root, "status", "--porcelain", "--no-renames"],
                            capture_output=True, text=True).stdout
    for line in status.splitlines():
        rank.setdefault(os.path.join(root, line[3:]), len(rank))
    log = subprocess.run(["git", "-C", root, "log", "--format=", "--name-only"],
                         capture_output=True, text=True).stdout
    for line in log.splitlines():
        if line:
            rank.setdefault(os.path.join(root, line), len(rank))
    return rank


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    budget = float(os.environ.get("COMPILE_ALONE_SECONDS", "120"))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    start = time.monotonic()
    scratch = os.path.join(build, "compile-alone")
    os.makedirs(scratch, exist_ok=True)
    work = []
    rank = changed_last(root)
    last = len(rank)
    for words, directory, sources, ahead, used in batches(build):
        # A changed header puts the sources of the batches that read it first.
        batch = min((rank.get(path, last) for path in used), default=last)
        for source in sources[1:]:
            # One dependency file per source, at the same place every run.
            depfile = os.path.join(scratch, f"{len(work)}.d")
            work.append((min(batch, rank.get(source, last)), alone(words, source, ahead, depfile),
                         directory, source))
    work.sort(key=lambda job: job[0])
    work = [job[1:] for job in work]

    lock = threading.Lock()
    counts = {"parsed": 0, "left": 0}

    def check(job):
        words, directory, source = job
        if budget and time.monotonic() - start > budget:
            with lock:
                counts["left"] += 1
            return source, 0, ""
        done = subprocess.run(words, cwd=directory, capture_output=True, text=True)
        with lock:
            counts["parsed"] += 1
        return source, done.returncode, done.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, status, errors in pool.map(check, work):
            if status != 0:
                failed.append((source, errors))
    print(f"compile alone: {counts['parsed']} of {len(work)} sources of unity batches parsed alone "
          f"in {time.monotonic() - start:.0f} s, {len(failed)} failed, {counts['left']} left for "
          f"the next run (time budget {budget:.0f} s)")
    for source, errors in failed:
        print(f"== {os.path.relpath(source, root)} does not compile alone:")
        print("\n".join([line for line in errors.splitlines() if "error" in line][:5]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
