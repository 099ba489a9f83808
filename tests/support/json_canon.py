#!/usr/bin/python3
"""Reads one Python literal a line (dicts, lists, None, numbers, texts) and
writes each as compact JSON with sorted keys: the tests' independent account
of what a JSON text holding that value looks like."""
import ast
import json
import sys

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    value = ast.literal_eval(line)
    print(json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False))
    sys.stdout.flush()
