#!/usr/bin/python3
"""hexstats on three hand-made sessions (P01 sessions 1 and 2, P02 session 1, the last one in
the format of an earlier version): its tables against the logs, read here with the standard
library alone, its learning curve against the t interval worked by hand, its figures as PDF
and PNG files, what it says of bad logs and does with the smallest ones, and the figure of a
long session.

HEXSTATS names the program; the logs are in logs/ beside this file."""

import csv
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import long_session  # noqa: E402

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
        # The log of an earlier version is read, and said to time its phrases otherwise.
        self.assertEqual(self.result.stderr, f"hexstats: {LOGS}/p02-s1.phrases.csv comes from a "
                         "version that timed each phrase from its first crossing to its "
                         "finishing space: its seconds and wpm are copied as they are\n")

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
            # Both session speeds; a log of an earlier version has the mean of its phrases'.
            finished = [float(r["wpm"]) for r in rows if r["status"] == "finished"]
            wpm_mean = totals.get("wpm_mean", sum(finished) / len(finished))
            self.assertTrue(same_number(row["wpm_mean"], wpm_mean, 1e-6),
                            (row["participant"], row["session"], row["wpm_mean"]))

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

    def test_the_readmes_call_keeps_whole_numbers_and_texts(self):
        # pd.read_csv(path, comment="#", keep_default_na=False): every whole-number column
        # whole, an empty symbol an empty text, and words such as NA left as they are.
        update = os.path.join(LOGS, "p01-s2.csv")
        updates = pd.read_csv(update, comment="#", keep_default_na=False)
        rows = pd.read_csv(update[:-4] + ".phrases.csv", comment="#", keep_default_na=False)
        for table, columns in [(updates, ["time_ms", "tick", "pointer_x", "pointer_y", "mx", "my",
                                          "hex_column", "hex_row", "select_state", "phrase"]),
                               (rows, ["phrase", "start_ms", "end_ms", "characters", "crossings",
                                       "backspaces", "correct", "incorrect_not_fixed",
                                       "incorrect_fixed", "fixes", "first_entry_ms",
                                       "last_entry_ms"])]:
            for column in columns:
                self.assertEqual(table[column].dtype.kind, "i", column)
        self.assertEqual(set(map(type, updates["symbol"])), {str})
        self.assertIn("", set(updates["symbol"]))
        self.assertEqual(list(rows["target"])[-1], "")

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
            ("text in a number column", lambda u: edit(phrases(u), ",18.90,", ",fast,"),
             "wpm is not a number"),
            ("column missing", lambda u: edit(u, ",click_prob,", ",probability,"),
             "has no column click_prob"),
            ("unknown status", lambda u: edit(phrases(u), ",finished,", ",done,"),
             "unknown status 'done'"),
            # Numbers that are no figure of a session, named with their row.
            ("infinite", lambda u: edit(phrases(u), ",18.90,", ",inf,"),
             "phrases.csv:25: wpm is not a finite number: inf"),
            ("overflowing", lambda u: edit(phrases(u), ",25.40,", ",1e309,"),
             "phrases.csv:26: wpm is not a number: 1e309"),
            ("as large as a double goes", lambda u: edit(phrases(u), ",3.810,", ",1e308,"),
             "phrases.csv:25: seconds is too large: 1e308"),
            ("23 digits", lambda u: edit(u, "\n14,2,", "\n12345678901234567890123,2,"),
             "p01-s1.csv:26: time_ms is too large: 12345678901234567890123"),
            ("not whole", lambda u: edit(phrases(u), ",20,2.500,", ",20.5,2.500,"),
             "phrases.csv:25: crossings is not a whole number: 20.5"),
            ("not a number", lambda u: edit(u, "\n14,2,", "\nnan,2,"),
             "p01-s1.csv:26: time_ms is not a number: nan"),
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


class UnusualSessions(unittest.TestCase):
    """Logs that hex writes when a disk fills or a session ends at once, and logs edited by
    hand: read with what they hold, never a traceback, their texts safe in a spreadsheet."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="hexstats-test-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_a_last_row_cut_short_is_left_out_and_said(self):
        # A disk that filled in the middle of a row, in either file: the rows before it count.
        for cut in (".csv", ".phrases.csv"):
            with self.subTest(cut):
                folder = tempfile.mkdtemp(dir=self.work)
                update = copy_session("p01-s2", folder)
                path = update[:-4] + cut
                with open(path, encoding="utf-8") as text:
                    content = text.read()
                lines = content.splitlines(True)
                with open(path, "w", encoding="utf-8") as text:
                    text.write(content[:-len(lines[-1]) // 2 - 1])
                result = run("-o", os.path.join(folder, "out"), update)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"{path}:{len(lines)}: the last row is cut short; the rows "
                              "before it are read", result.stderr)
                table = read_table(os.path.join(folder, "out", "sessions.csv"))[0]
                # Without the session row, the totals come from the phrases.
                self.assertEqual(table["totals"], "phrases" if cut == ".phrases.csv" else "log")

    def test_texts_a_spreadsheet_would_run_stay_text(self):
        folder = os.path.join(self.work, "formulas")
        update = copy_session("p01-s2", folder)
        for path in (update, update[:-4] + ".phrases.csv"):
            with open(path, encoding="utf-8") as text:
                content = text.read()
            content = content.replace("# condition: pull", "# condition: +pull")
            content = content.replace(",see you,see you,", ",=cmd|' /C calc'!A0,@SUM(1),")
            content = content.replace(",the cat,the cat,", ",-2+3,\tthe cat,")
            with open(path, "w", encoding="utf-8") as text:
                text.write(content)
        output = os.path.join(folder, "out")
        result = run("-o", output, update)
        self.assertEqual(result.returncode, 0, result.stderr)
        phrases = read_table(os.path.join(output, "phrases.csv"))
        self.assertEqual([(r["target"], r["transcribed"]) for r in phrases[:2]],
                         [("'=cmd|' /C calc'!A0", "'@SUM(1)"), ("'-2+3", "'\tthe cat")])
        self.assertEqual({r["condition"] for r in phrases}, {"'+pull"})
        sessions = read_table(os.path.join(output, "sessions.csv"))
        self.assertEqual(sessions[0]["condition"], "'+pull")
        self.assertEqual(read_table(os.path.join(output, "learning_curve.csv"))[0]["condition"],
                         "'+pull")
        self.assertEqual(sessions[0]["wpm"], "24.9")  # numbers stay numbers

    def test_the_smallest_logs_hex_writes_give_tables_and_say_what_is_missing(self):
        # A session ended at once, or after a few updates, with no phrase finished, and a log
        # without phrases: tables (empty where nothing was measured), a message for each
        # figure left out, never a traceback.
        with open(os.path.join(LOGS, "p01-s1.csv"), encoding="utf-8") as text:
            lines = text.readlines()
        header = [line for line in lines if line.startswith("#")]
        updates = [line for line in lines if not line.startswith("#")]
        with open(os.path.join(LOGS, "p01-s1.phrases.csv"), encoding="utf-8") as text:
            phrase_columns = [line for line in text if not line.startswith("#")][0]
        session_row = "0,session,,,,0,0,0.000,0,0.00,0.0000,0.0000,0.0000,0.0000,0.0000,0," \
                      "0.000,0,0,0,0,0,0,0,0.00\n"
        unfinished = "1,unfinished,the cat,,,34,94,0.000,0,0.00,1.0000,0.0000,1.0000,1.0000," \
                     "0.0000,1,0.000,0,0,7,0,0,34,34,0.00\n"
        cases = [("ended at once", 0, [session_row], "holds no update rows: no session figure"),
                 ("one update", 1, [session_row], "holds one update row: no session figure"),
                 ("two updates", 2, [session_row], None),
                 ("ten updates, a phrase begun", 10, [unfinished, session_row], None),
                 ("no phrases", 5, [], None)]
        for name, count, rows, figure_message in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.work)
                update = os.path.join(folder, "s.csv")
                with open(update, "w", encoding="utf-8") as text:
                    text.writelines(header + updates[:1 + count])
                with open(update[:-4] + ".phrases.csv", "w", encoding="utf-8") as text:
                    text.writelines(header + [phrase_columns] + rows)
                output = os.path.join(folder, "out")
                result = run("-o", output, update)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertIn("no session has a finished phrase: no learning curve figure",
                              result.stderr)
                if figure_message:
                    self.assertIn(figure_message, result.stderr)
                figures = [f for f in os.listdir(output) if f.startswith("session-")]
                self.assertEqual(len(figures), 0 if figure_message else 2, figures)
                session = read_table(os.path.join(output, "sessions.csv"))[0]
                self.assertEqual((session["phrases"], session["unfinished"]),
                                 ("0", "1" if len(rows) == 2 else "0"))
                self.assertEqual(read_table(os.path.join(output, "learning_curve.csv")), [])


class LongSession(unittest.TestCase):
    """The figure of a ten-minute session (60,000 updates, over 20 phrases): drawn, with the
    plane panel fitted to the path rather than left mostly empty. Looked at by eye when the
    figure changes."""

    def test_ten_minutes_make_one_readable_figure(self):
        work = tempfile.mkdtemp(prefix="hexstats-test-")
        self.addCleanup(shutil.rmtree, work)
        stem = os.path.join(work, "long")
        long_session.main(stem, 10)
        result = run("-o", os.path.join(work, "out"), stem + ".csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        with open(os.path.join(work, "out", "session-PL-pull-1.png"), "rb") as png:
            data = png.read()
        width, height = struct.unpack(">II", data[16:24])
        # The path runs far up the plane: a tall plane panel above the speed panel, within a
        # page's proportions.
        self.assertGreater(height, width)
        self.assertLess(height, 1.8 * width)


if __name__ == "__main__":
    unittest.main()
