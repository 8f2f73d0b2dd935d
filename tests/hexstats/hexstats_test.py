#!/usr/bin/python3
"""hexstats on three hand-made sessions (P01 sessions 1 and 2, P02 session 1): its tables
against the logs, read here with the standard library alone, its learning curve against the
t interval worked by hand, its figures as PDF and PNG files, and what it says of bad logs.

HEXSTATS names the program; the logs are in logs/ beside this file."""

import csv
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

HEXSTATS = os.environ.get("HEXSTATS", "hexstats")
LOGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "logs")
SESSIONS = ["p01-s1", "p01-s2", "p02-s1"]
MEASURES = ["seconds", "characters", "wpm", "msd_error_rate", "corrected_error_rate",
            "uncorrected_error_rate", "total_error_rate", "kspc", "crossings_per_character",
            "backspaces"]


def run(*arguments):
    return subprocess.run([HEXSTATS, *arguments], capture_output=True, text=True, timeout=120)


def read_log(path):
    """The header block and the rows of one log file."""
    with open(path, encoding="utf-8") as lines:
        lines = list(lines)
    header = {}
    for line in lines:
        if line.startswith("#"):
            key, _, value = line[1:].partition(":")
            header[key.strip()] = value.strip()
    return header, list(csv.DictReader(line for line in lines if not line.startswith("#")))


def read_table(path):
    with open(path, encoding="utf-8") as table:
        return list(csv.DictReader(table))


def markdown_tables(path):
    """The tables of a Markdown file by their "## " heading, as lists of dicts."""
    tables, name, columns = {}, None, None
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line.startswith("## "):
                name, columns = line[3:], None
                tables[name] = []
            elif line.startswith("|") and name:
                cells = [cell.strip() for cell in line.strip("|").split("|")]
                if columns is None:
                    columns = cells
                elif not set(line) <= set("|-: "):
                    tables[name].append(dict(zip(columns, cells)))
    return tables


def same_number(a, b, tolerance=1e-9):
    if a == "" or b == "":
        return a == b
    return math.isclose(float(a), float(b), rel_tol=0, abs_tol=tolerance)


def copy_session(name, folder):
    """Copies session name into folder; returns the update file's path there."""
    os.makedirs(folder, exist_ok=True)
    for suffix in (".csv", ".phrases.csv"):
        shutil.copy(os.path.join(LOGS, name + suffix), folder)
    return os.path.join(folder, name + ".csv")


class ThreeSessions(unittest.TestCase):
    """hexstats once on the three sessions, its outputs checked one by one."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="hexstats-test-")
        cls.output = os.path.join(cls.work, "out")
        # One session named by its phrase file: either file names a session.
        logs = [os.path.join(LOGS, name + ".csv") for name in SESSIONS[:2]]
        logs.append(os.path.join(LOGS, SESSIONS[2] + ".phrases.csv"))
        cls.result = run("-o", cls.output, *logs)
        cls.logs = {}
        for name in SESSIONS:
            header, rows = read_log(os.path.join(LOGS, name + ".phrases.csv"))
            cls.logs[(header["participant"], header["condition"], int(header["session"]))] = (
                header, rows)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_run_succeeds(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual(self.result.stderr, "")

    def test_phrase_table_holds_every_phrase_row_of_the_logs(self):
        table = read_table(os.path.join(self.output, "phrases.csv"))
        expected = {}
        for (participant, condition, session), (_, rows) in self.logs.items():
            for row in rows:
                if row["status"] != "session":
                    expected[(participant, condition, str(session), row["phrase"])] = row
        found = {(r["participant"], r["condition"], r["session"], r["phrase"]): r for r in table}
        self.assertEqual(sorted(found), sorted(expected))
        self.assertEqual(len(table), len(expected))
        for key, row in expected.items():
            for column in ["status", "target", "transcribed"]:
                self.assertEqual(found[key][column], row[column], (key, column))
            for column in MEASURES:
                self.assertTrue(same_number(found[key][column], row[column]),
                                (key, column, found[key][column], row[column]))
        unfinished = [r for r in table if r["status"] == "unfinished"]
        self.assertEqual([(r["participant"], r["session"], r["phrase"]) for r in unfinished],
                         [("P01", "1", "3")])

    def test_session_table_holds_the_session_rows(self):
        table = read_table(os.path.join(self.output, "sessions.csv"))
        self.assertEqual([(r["participant"], r["session"]) for r in table],
                         [("P01", "1"), ("P01", "2"), ("P02", "1")])
        for row in table:
            header, rows = self.logs[(row["participant"], row["condition"], int(row["session"]))]
            totals = [r for r in rows if r["status"] == "session"][0]
            for column in MEASURES:
                self.assertTrue(same_number(row[column], totals[column]),
                                (row["participant"], row["session"], column))
            self.assertEqual(row["started"], header["started"])
            self.assertEqual(int(row["phrases"]),
                             sum(r["status"] == "finished" for r in rows))
            self.assertEqual(int(row["unfinished"]),
                             sum(r["status"] == "unfinished" for r in rows))
            self.assertEqual(row["totals"], "log")

    def test_markdown_tables_show_the_logs_figures(self):
        tables = markdown_tables(os.path.join(self.output, "tables.md"))
        self.assertEqual(sorted(tables), ["Phrases", "Sessions"])
        digits = {"seconds": 3, "wpm": 2, "msd_error_rate": 4, "corrected_error_rate": 4,
                  "uncorrected_error_rate": 4, "total_error_rate": 4, "kspc": 3,
                  "crossings_per_character": 3, "characters": 0, "backspaces": 0}
        checked = 0
        for name, status in [("Phrases", None), ("Sessions", "session")]:
            for shown in tables[name]:
                _, rows = self.logs[(shown["participant"], shown["condition"],
                                     int(shown["session"]))]
                row = [r for r in rows if (r["status"] == "session" if status else
                                           r["phrase"] == shown["phrase"]
                                           and r["status"] != "session")][0]
                for column, places in digits.items():
                    self.assertEqual(shown[column], f"{float(row[column]):.{places}f}",
                                     (name, shown["participant"], shown["session"], column))
                checked += 1
        self.assertEqual(checked, 9 + 3)

    def test_learning_curve_means_and_intervals(self):
        curve = {r["session"]: r for r in read_table(os.path.join(self.output,
                                                                  "learning_curve.csv"))}
        self.assertEqual(sorted(curve), ["1", "2"])
        session_rows = {key: [r for r in rows if r["status"] == "session"][0]
                        for key, (_, rows) in self.logs.items()}
        for measure in ["wpm", "total_error_rate"]:
            first = [float(session_rows[(p, "pull", 1)][measure]) for p in ("P01", "P02")]
            mean = sum(first) / 2
            # Two participants: t(0.975, 1) = 12.706, the sample deviation |a - b| / sqrt 2.
            half = 12.706 * abs(first[0] - first[1]) / math.sqrt(2) / math.sqrt(2)
            row = curve["1"]
            self.assertEqual(row["participants"], "2")
            self.assertTrue(same_number(row[f"{measure}_mean"], mean, 1e-6), measure)
            self.assertTrue(same_number(row[f"{measure}_ci_low"], mean - half, 1e-6), measure)
            self.assertTrue(same_number(row[f"{measure}_ci_high"], mean + half, 1e-6), measure)
            # One participant: the mean, and no interval.
            row = curve["2"]
            self.assertEqual(row["participants"], "1")
            self.assertTrue(same_number(row[f"{measure}_mean"],
                                        session_rows[("P01", "pull", 2)][measure]))
            self.assertEqual((row[f"{measure}_ci_low"], row[f"{measure}_ci_high"]), ("", ""))

    def test_figures_are_pdf_and_png(self):
        stems = ["learning_curve", "session-P01-pull-1", "session-P01-pull-2",
                 "session-P02-pull-1"]
        for stem in stems:
            with open(os.path.join(self.output, stem + ".pdf"), "rb") as pdf:
                data = pdf.read()
            self.assertTrue(data.startswith(b"%PDF-"), stem)
            self.assertIn(b"%%EOF", data[-32:], stem)
            self.assertGreater(len(data), 8000, stem)
            with open(os.path.join(self.output, stem + ".png"), "rb") as png:
                data = png.read()
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n", stem)
            self.assertEqual(data[12:16], b"IHDR", stem)
            width, height = struct.unpack(">II", data[16:24])
            self.assertGreaterEqual(min(width, height), 400, stem)
            self.assertEqual(data[-8:-4], b"IEND", stem)
            self.assertGreater(len(data), 30000, stem)

    def test_same_logs_give_the_same_files(self):
        again = os.path.join(self.work, "again")
        result = run("-o", again, *[os.path.join(LOGS, n + ".csv") for n in SESSIONS])
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in sorted(os.listdir(self.output)):
            with open(os.path.join(self.output, name), "rb") as a, \
                    open(os.path.join(again, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)



class DamagedSessions(unittest.TestCase):
    """Logs edited from the hand-made ones: refused with the reason, or read with what is left."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="hexstats-test-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_bad_logs_are_refused_with_the_reason(self):
        def edit(path, old, new):
            with open(path, encoding="utf-8") as text:
                content = text.read()
            self.assertIn(old, content)
            with open(path, "w", encoding="utf-8") as text:
                text.write(content.replace(old, new, 1))

        def phrases(update):
            return update[:-4] + ".phrases.csv"

        cases = [
            ("phrase file missing", lambda u: os.remove(phrases(u)), "is missing"),
            ("session not a number",
             lambda u: [edit(f, "# session: 1", "# session: one") for f in (u, phrases(u))],
             "not a whole number"),
            ("files of two sessions", lambda u: edit(phrases(u), "# session: 1", "# session: 3"),
             "differ in their session"),
            ("no participant",
             lambda u: [edit(f, "# participant: P01", "# participant:") for f in (u, phrases(u))],
             "names no participant"),
            ("text in a number column", lambda u: edit(phrases(u), ",16.00,", ",fast,"),
             "wpm is not a number"),
            ("column missing", lambda u: edit(u, ",click_prob,", ",probability,"),
             "has no column click_prob"),
            ("unknown status", lambda u: edit(phrases(u), ",finished,", ",done,"),
             "unknown status 'done'"),
        ]
        for name, damage, reason in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.work)
                update = copy_session("p01-s1", folder)
                damage(update)
                result = run("-o", os.path.join(folder, "out"), update)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertTrue(result.stderr.startswith("hexstats: "), result.stderr)
        with self.subTest("one session given twice"):
            update = os.path.join(LOGS, "p01-s1.csv")
            result = run("-o", os.path.join(self.work, "twice"), update, phrases(update))
            self.assertEqual(result.returncode, 1)
            self.assertIn("are both P01 pull session 1", result.stderr)
        with self.subTest("no log"):
            self.assertEqual(run("-o", os.path.join(self.work, "none")).returncode, 2)

    def test_session_without_its_totals_row_is_summed_from_its_phrases(self):
        # A session stopped before its last row: the totals come from the finished phrases.
        folder = os.path.join(self.work, "cut")
        update = copy_session("p02-s1", folder)
        with open(update[:-4] + ".phrases.csv", encoding="utf-8") as text:
            lines = text.readlines()
        original = [line for line in lines if ",session," in line][0]
        with open(update[:-4] + ".phrases.csv", "w", encoding="utf-8") as text:
            text.writelines(line for line in lines if line != original)
        result = run("-o", os.path.join(folder, "out"), update)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("no session row", result.stderr)
        row = read_table(os.path.join(folder, "out", "sessions.csv"))[0]
        _, rows = read_log(os.path.join(LOGS, "p02-s1.phrases.csv"))
        totals = [r for r in rows if r["status"] == "session"][0]
        self.assertEqual(row["totals"], "phrases")
        # Equal to the program's totals up to the digits the phrase rows are written with.
        for column, tolerance in [("seconds", 1e-9), ("characters", 0), ("backspaces", 0),
                                  ("wpm", 0.01), ("corrected_error_rate", 1e-4),
                                  ("uncorrected_error_rate", 1e-4), ("total_error_rate", 1e-4),
                                  ("kspc", 1e-3)]:
            self.assertTrue(same_number(row[column], totals[column], tolerance),
                            (column, row[column], totals[column]))
        self.assertEqual((row["msd_error_rate"], row["crossings_per_character"]), ("", ""))

    def test_session_without_a_finished_phrase_stays_out_of_the_learning_curve(self):
        # P02's second session ends before a phrase is finished: its totals row reads 0.
        folder = os.path.join(self.work, "none-finished")
        update = copy_session("p02-s1", folder)
        phrase_file = update[:-4] + ".phrases.csv"
        for path in (update, phrase_file):
            with open(path, encoding="utf-8") as text:
                content = text.read().replace("# session: 1", "# session: 2")
            if path == phrase_file:
                lines = content.replace(",finished,", ",unfinished,").splitlines(True)
                content = "".join(line for line in lines if ",session," not in line)
                content += "0,session,,,,0,0,0.000,0,0.00,0.0000,0.0000,0.0000,0.0000,0.000," \
                           "0,0.000,0,0,0,0,0\n"
            with open(path, "w", encoding="utf-8") as text:
                text.write(content)
        output = os.path.join(folder, "out")
        result = run("-o", output, update, os.path.join(LOGS, "p01-s2.csv"))
        self.assertEqual(result.returncode, 0, result.stderr)
        sessions = {(r["participant"], r["session"]): r
                    for r in read_table(os.path.join(output, "sessions.csv"))}
        self.assertEqual((sessions[("P02", "2")]["phrases"], sessions[("P02", "2")]["unfinished"]),
                         ("0", "3"))
        curve = {r["session"]: r for r in read_table(os.path.join(output,
                                                                  "learning_curve.csv"))}
        self.assertEqual(curve["2"]["participants"], "1")
        self.assertTrue(same_number(curve["2"]["wpm_mean"], sessions[("P01", "2")]["wpm"]))


if __name__ == "__main__":
    unittest.main()
