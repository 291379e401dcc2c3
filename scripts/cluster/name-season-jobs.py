#!/usr/bin/env python3
"""Names the job logs of a slice's season table as the list names them.

    name-season-jobs.py TABLE NAMES

A slice runs the program on its job logs as staged in the output folder, so
its season table names each job by the staged path. NAMES holds pairs of
NUL-terminated paths, the staged path then the list's, in the slice's order.
Each row's first field is rewritten from the staged path to the list's,
quoted as the program quotes a field, and everything else is kept byte for
byte; the table is then what one run over the list's paths writes. Paths are
bytes and need not be UTF-8. A job has a row per product: the consecutive
rows of one staged path are one job.
"""

import collections
import importlib.util
import os
import sys

# The scripts folder gets no bytecode cache.
sys.dont_write_bytecode = True
_spec = importlib.util.spec_from_file_location(
    "merge_season_csv", os.path.join(os.path.dirname(os.path.abspath(__file__)), "merge-season-csv.py"))
merge_season_csv = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(merge_season_csv)


def csv_field(text):
    """A field as the program writes it: quoted when it holds , " CR or LF."""
    if not any(c in text for c in ',"\r\n'):
        return text
    return '"' + text.replace('"', '""') + '"'


def rename(table, pairs):
    """Rewrites TABLE in place; pairs are (staged, listed) in list order.

    The program ran every staged path once: the rows of a staged path are
    written again for every list entry staged there, in list order, as one
    run over the list writes a job log named twice twice.
    """
    if all(staged == listed for staged, listed in pairs) and len({s for s, _ in pairs}) == len(pairs):
        return
    found = merge_season_csv.records(table)
    if not found:
        return
    groups = collections.OrderedDict()
    for record in found[1:]:
        groups.setdefault(merge_season_csv.first_field(record), []).append(record)
    pieces = [found[0]]
    named = set()
    for staged, listed in pairs:
        encoded = csv_field(staged)
        for record in groups.get(staged, []):
            if record.startswith(encoded):
                record = csv_field(listed) + record[len(encoded):]
            pieces.append(record)
        named.add(staged)
    for staged, records in groups.items():
        if staged not in named:
            pieces.extend(records)
    merge_season_csv.write(table, "".join(pieces))


def program_text(name):
    """A path's bytes as the program's tables give them: UTF-8 as it is, and
    every byte that is not UTF-8 taken as a Windows-1252 character."""
    out = []
    for c in name.decode("utf-8", "surrogateescape"):
        if "\udc80" <= c <= "\udcff":
            byte = ord(c) - 0xDC00
            try:
                c = bytes([byte]).decode("cp1252")
            except UnicodeDecodeError:
                c = chr(byte)
        out.append(c)
    return "".join(out)


def read_pairs(path):
    with open(path, "rb") as f:
        names = [program_text(name) for name in f.read().split(b"\0")[:-1]]
    if len(names) % 2:
        raise ValueError(f"{path}: the names do not come in pairs")
    return list(zip(names[0::2], names[1::2]))


def main(argv):
    if len(argv) != 3:
        print("usage: name-season-jobs.py TABLE NAMES", file=sys.stderr)
        return 2
    try:
        rename(argv[1], read_pairs(argv[2]))
    except (OSError, ValueError, merge_season_csv.csv.Error) as error:
        print(f"name-season-jobs: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
