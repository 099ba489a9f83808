#!/usr/bin/python3
"""Builds the pinyin keyboard's dictionary "pinyin.db" from a Rime
dictionary (tab-separated "text<TAB>syllables<TAB>weight" lines after the
YAML header), as Debian's rime-data-pinyin-simp ships it.

    make_pinyin_db.py <pinyin_simp.dict.yaml> <pinyin.db>

Tables, as the keyboard's queries read them (id, pinyin, chinese, extra,
times): "singlePinyin", one row per syllable whose chinese holds the
characters read so, blank-separated, the most used first; and one table
per initial, "basePinyin_A" .. "basePinyin_Z", a row per word of two or
more syllables: pinyin the syllables joined by "'", extra their count,
times the word's weight."""
import os
import re
import sqlite3
import string
import sys

SYLLABLE = re.compile(r"^[a-z]+$")


def entries(path):
    body = False
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            if not body:
                body = line == "..."
                continue
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) < 2:
                continue
            syllables = fields[1].split()
            if not syllables or not all(SYLLABLE.match(s) for s in syllables):
                continue
            try:
                weight = int(fields[2]) if len(fields) > 2 and fields[2] else 0
            except ValueError:
                weight = 0
            yield fields[0], syllables, weight


def main(source, target):
    singles = {}
    words = {letter: [] for letter in string.ascii_uppercase}
    for text, syllables, weight in entries(source):
        if len(syllables) == 1 and len(text) == 1:
            singles.setdefault(syllables[0], []).append((weight, text))
        elif len(syllables) > 1:
            words[syllables[0][0].upper()].append(("'".join(syllables), text, len(syllables), weight))
    partial = target + ".part"
    if os.path.exists(partial):
        os.remove(partial)
    db = sqlite3.connect(partial)
    columns = "(id INTEGER PRIMARY KEY, pinyin TEXT, chinese TEXT, extra TEXT, times INTEGER)"
    db.execute("CREATE TABLE singlePinyin " + columns)
    for syllable in sorted(singles):
        chars = []
        for _, char in sorted(singles[syllable], key=lambda e: -e[0]):
            if char not in chars:
                chars.append(char)
        db.execute("INSERT INTO singlePinyin (pinyin, chinese, extra, times) VALUES (?, ?, '', 0)",
                   (syllable, " ".join(chars)))
    for letter, rows in words.items():
        table = "basePinyin_" + letter
        db.execute("CREATE TABLE %s %s" % (table, columns))
        db.execute("CREATE INDEX %s_pinyin ON %s (pinyin)" % (table, table))
        db.executemany("INSERT INTO %s (pinyin, chinese, extra, times) VALUES (?, ?, ?, ?)" % table,
                       [(p, c, str(n), w) for p, c, n, w in rows])
    db.commit()
    db.execute("VACUUM")
    db.close()
    os.replace(partial, target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
