#!/usr/bin/env python3
"""Merges season tables (RFC 4180 CSV with one header row) into one.

    merge-season-csv.py OUTPUT PART.csv...

The header is written once, then every part's rows in the order the parts are
given. Records are found with a CSV reader, so a quoted field that holds a line
break stays inside its row, and each record is copied as it was written: the
merged table is byte for byte what one run over the whole list writes. Bytes
that are not UTF-8 (a job log's path may hold them) are copied as they are. A
part whose header differs from the first part's is refused (exit status 1), and
so is a part that is not well-formed CSV. A part that is missing or empty adds
no rows.
"""

import csv
import io
import os
import sys

BOM = "\ufeff"
# Text is read and written as UTF-8 with any other byte kept as it is.
ENCODING = {"encoding": "utf-8", "errors": "surrogateescape"}


class _RawLines:
    """Hands lines to the CSV reader and keeps the text of the current record."""

    def __init__(self, text):
        # Split at "\n" only: str.splitlines also breaks at characters such
        # as U+2028 that a field may hold, and the reader would end the
        # record there.
        pieces = text.split("\n")
        lines = [piece + "\n" for piece in pieces[:-1]]
        if pieces[-1]:
            lines.append(pieces[-1])
        self._lines = iter(lines)
        self.taken = []

    def __iter__(self):
        return self

    def __next__(self):
        line = next(self._lines)
        self.taken.append(line)
        return line


def records(path):
    """The raw text of each record of one part, the header first."""
    with open(path, newline="", **ENCODING) as f:
        text = f.read()
    lines = _RawLines(text)
    reader = csv.reader(lines, strict=True)
    result = []
    while True:
        lines.taken = []
        try:
            next(reader)
        except StopIteration:
            break
        result.append("".join(lines.taken))
    return result


def first_field(record):
    """The first field of one record, unquoted."""
    row = next(csv.reader(io.StringIO(record, newline=""), strict=True), [""])
    return row[0] if row else ""


def write(output, text):
    """Writes OUTPUT whole or not at all."""
    temporary = output + ".partial"
    with open(temporary, "w", newline="", **ENCODING) as f:
        f.write(text)
    os.replace(temporary, output)


def line_end(record):
    if record.endswith("\r\n"):
        return "\r\n"
    if record.endswith("\n") or record.endswith("\r"):
        return record[-1]
    return None


def merge(output, parts):
    header = None
    newline = "\r\n"
    rows = []
    for part in parts:
        if not os.path.exists(part) or os.path.getsize(part) == 0:
            continue
        try:
            found = records(part)
        except csv.Error as error:
            raise ValueError(f"{part}: not a well-formed CSV table ({error})")
        if not found:
            continue
        head, body = found[0], found[1:]
        if header is None:
            header = head
            newline = line_end(head) or newline
        elif head.lstrip(BOM).rstrip("\r\n") != header.lstrip(BOM).rstrip("\r\n"):
            raise ValueError(f"{part}: its header differs from the first part's")
        rows.extend(body)
    if header is None:
        raise ValueError("no part holds a season table")
    pieces = [header]
    for row in rows:
        if line_end(pieces[-1]) is None:
            pieces[-1] += newline
        pieces.append(row)
    write(output, "".join(pieces))
    return len(rows)


def main(argv):
    sys.stdout.reconfigure(errors="surrogateescape")
    if len(argv) < 3:
        print("usage: merge-season-csv.py OUTPUT PART.csv...", file=sys.stderr)
        return 2
    try:
        count = merge(argv[1], argv[2:])
    except (OSError, ValueError) as error:
        print(f"merge-season-csv: {error}", file=sys.stderr)
        return 1
    print(f"merge-season-csv: {count} rows from {len(argv) - 2} parts into {argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
