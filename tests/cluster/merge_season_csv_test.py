#!/usr/bin/env python3
"""scripts/cluster/merge-season-csv.py, the merge of per-slice season tables, and
scripts/cluster/name-season-jobs.py, which names a slice's jobs as the list does.

Texts are written and read as UTF-8 with surrogate escapes: "\udce9" is the
byte 0xE9, which is not UTF-8, as a job log's path may hold it."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

# The scripts folder gets no bytecode cache.
sys.dont_write_bytecode = True
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      "..", "..", "scripts", "cluster", "merge-season-csv.py")
found = importlib.util.spec_from_file_location("merge_season_csv", SCRIPT)
merge_season_csv = importlib.util.module_from_spec(found)
found.loader.exec_module(merge_season_csv)
NAMES_SCRIPT = os.path.join(os.path.dirname(SCRIPT), "name-season-jobs.py")
found = importlib.util.spec_from_file_location("name_season_jobs", NAMES_SCRIPT)
name_season_jobs = importlib.util.module_from_spec(found)
found.loader.exec_module(name_season_jobs)
BYTES = {"encoding": "utf-8", "errors": "surrogateescape"}

HEADER = 'job log,field,"area (ha)"\r\n'


class MergeTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def part(self, name, text):
        path = os.path.join(self.dir.name, name)
        if text is not None:
            with open(path, "w", newline="", **BYTES) as f:
                f.write(text)
        return path

    def merged(self, *texts):
        self.calls = getattr(self, "calls", 0) + 1
        parts = [self.part(f"part-{self.calls}-{n}.csv", text) for n, text in enumerate(texts)]
        output = os.path.join(self.dir.name, "season.csv")
        merge_season_csv.merge(output, parts)
        with open(output, newline="", **BYTES) as f:
            return f.read()

    def test_rows_follow_the_parts_in_order_byte_for_byte(self):
        cases = [
            ("plain rows",
             [HEADER + "a.fdat,North,1.5\r\n", HEADER + "b.fdat,South,2\r\n"],
             HEADER + "a.fdat,North,1.5\r\nb.fdat,South,2\r\n"),
            ("a quoted field holds line breaks, commas and quotes",
             [HEADER + 'a.fdat,"North\r\nstrip, ""east""",1\r\n', HEADER + 'b.fdat,"x\ny",2\r\n'],
             HEADER + 'a.fdat,"North\r\nstrip, ""east""",1\r\nb.fdat,"x\ny",2\r\n'),
            ("a field holds characters that str.splitlines breaks at",
             [HEADER + "a.fdat,Nor\u2028th\x0c,1\r\n", HEADER + "b.fdat,S\x1couth,2\r\n"],
             HEADER + "a.fdat,Nor\u2028th\x0c,1\r\nb.fdat,S\x1couth,2\r\n"),
            ("a header field holds a line break",
             ['job,"area\r\n(ha)"\r\na.fdat,1\r\n', 'job,"area\r\n(ha)"\r\nb.fdat,2\r\n'],
             'job,"area\r\n(ha)"\r\na.fdat,1\r\nb.fdat,2\r\n'),
            ("a part ends without a line break",
             [HEADER + "a.fdat,North,1", HEADER + "b.fdat,South,2\r\n"],
             HEADER + "a.fdat,North,1\r\nb.fdat,South,2\r\n"),
            ("line-feed tables stay line-feed",
             ["job,area\n" + "a.fdat,1", "job,area\nb.fdat,2\n"],
             "job,area\na.fdat,1\nb.fdat,2\n"),
            ("a missing, an empty and a header-only part add no rows",
             [None, "", HEADER, HEADER + "b.fdat,South,2\r\n"],
             HEADER + "b.fdat,South,2\r\n"),
            ("the byte order mark of the first part is kept, the others' dropped",
             ["\ufeff" + HEADER + "a.fdat,N,1\r\n", "\ufeff" + HEADER + "b.fdat,S,2\r\n"],
             "\ufeff" + HEADER + "a.fdat,N,1\r\nb.fdat,S,2\r\n"),
            ("UTF-8 text passes through",
             [HEADER + "açaí.fdat,São João,1\r\n", HEADER + "b.fdat,Año,2\r\n"],
             HEADER + "açaí.fdat,São João,1\r\nb.fdat,Año,2\r\n"),
            ("bytes that are not UTF-8 are copied as they are",
             [HEADER + "caf\udce9.fdat,N,1\r\n", HEADER + '"L/caf\udce9, 2.fdat",S,2\r\n'],
             HEADER + "caf\udce9.fdat,N,1\r\n" + '"L/caf\udce9, 2.fdat",S,2\r\n'),
        ]
        for name, parts, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.merged(*parts), expected)

    def test_parts_that_cannot_be_merged_are_refused(self):
        cases = [
            ("headers differ", [HEADER + "a.fdat,N,1\r\n", "job log,area\r\nb.fdat,2\r\n"], "header"),
            ("a quoted field is never closed", [HEADER + 'a.fdat,"North,1\r\n'], "well-formed"),
            ("no part holds a table", [None, ""], "no part"),
        ]
        for case, (name, parts, message) in enumerate(cases):
            with self.subTest(name):
                paths = [self.part(f"bad-{case}-{n}.csv", text) for n, text in enumerate(parts)]
                output = os.path.join(self.dir.name, "refused.csv")
                with self.assertRaisesRegex(ValueError, message):
                    merge_season_csv.merge(output, paths)
                self.assertFalse(os.path.exists(output))

    def test_command_line_status(self):
        good = self.part("good.csv", HEADER + "a.fdat,N,1\r\n")
        other = self.part("other.csv", "job\r\nb.fdat\r\n")
        output = os.path.join(self.dir.name, "out.csv")
        run = lambda *parts: subprocess.run([sys.executable, SCRIPT, output, *parts],
                                            capture_output=True, text=True)
        self.assertEqual(run(good).returncode, 0)
        refused = run(good, other)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("other.csv", refused.stderr)


class NameJobsTest(unittest.TestCase):
    """A slice's table names the staged paths; afterwards, the list's."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def named(self, table, pairs):
        path = os.path.join(self.dir.name, "part.csv")
        with open(path, "w", newline="", **BYTES) as f:
            f.write(table)
        names = os.path.join(self.dir.name, "part.names")
        with open(names, "wb") as f:
            for staged, listed in pairs:
                f.write(staged.encode("utf-8", "surrogateescape") + b"\0")
                f.write(listed.encode("utf-8", "surrogateescape") + b"\0")
        run = subprocess.run([sys.executable, NAMES_SCRIPT, path, names], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(path, newline="", **BYTES) as f:
            return f.read()

    def test_rows_name_the_list_entries(self):
        two = 'tmp/s/a.fdat,1,"first, ""line""\r\nsecond"\r\ntmp/s/a.fdat,2,x\r\n'
        cases = [
            ("an absolute path: every row of its job, the other fields untouched",
             HEADER + two + "b.fdat,1,y\r\n",
             [("tmp/s/a.fdat", "/tmp/s/../s/a.fdat"), ("b.fdat", "b.fdat")],
             HEADER + '/tmp/s/../s/a.fdat,1,"first, ""line""\r\nsecond"\r\n'
             "/tmp/s/../s/a.fdat,2,x\r\nb.fdat,1,y\r\n"),
            ("the list's name needs quotes where the staged one did not, and back",
             HEADER + 'x,1,y\r\n"a,b.fdat",1,z\r\n',
             [("x", './x,"q".fdat'), ("a,b.fdat", "ab.fdat")],
             HEADER + '"./x,""q"".fdat",1,y\r\nab.fdat,1,z\r\n'),
            ("a job log named twice, apart, has its rows twice, in list order",
             HEADER + two + "b.fdat,1,y\r\n",
             [("tmp/s/a.fdat", "/tmp/s/a.fdat"), ("b.fdat", "./b.fdat"), ("tmp/s/a.fdat", "../s/a.fdat")],
             HEADER + two.replace("tmp/s/a.fdat", "/tmp/s/a.fdat") + "./b.fdat,1,y\r\n"
             + two.replace("tmp/s/a.fdat", "../s/a.fdat")),
            ("a job that failed has no rows, the others are named",
             HEADER + "b.fdat,1,y\r\n",
             [("a.fdat", "./a.fdat"), ("b.fdat", "./b.fdat")],
             HEADER + "./b.fdat,1,y\r\n"),
            # The program's table gives a byte that is not UTF-8 as its
            # Windows-1252 character, and so does the renaming.
            ("a name that is not UTF-8",
             HEADER + "L/caf\u00e9.fdat,1,y\r\n",
             [("L/caf\udce9.fdat", "./L//caf\udce9.fdat")],
             HEADER + "./L//caf\u00e9.fdat,1,y\r\n"),
            ("names the list gives as staged leave the table as it is",
             HEADER + two,
             [("tmp/s/a.fdat", "tmp/s/a.fdat")],
             HEADER + two),
        ]
        for name, table, pairs, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.named(table, pairs), expected)


if __name__ == "__main__":
    unittest.main()
