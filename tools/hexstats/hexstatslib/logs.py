"""Reading a session's two log files: the header block, the update rows, the phrase rows.

A session is written as NAME.csv (one row per update) and NAME.phrases.csv (one row per phrase
and a session row of totals), both opening with the same block of "# key: value" lines.
Logs of earlier versions lack the columns that were added at the end of the phrase file since;
they are read all the same.
"""

import io
import os
import sys
from dataclasses import dataclass

import numpy as np
import pandas as pd

UPDATE_COLUMNS = ["time_ms", "tick", "pointer_x", "pointer_y", "mx", "my", "hex_column",
                  "hex_row", "select_state", "click_prob", "symbol", "phrase"]
PHRASE_COLUMNS = ["phrase", "status", "target", "transcribed", "input_stream", "start_ms",
                  "end_ms", "seconds", "characters", "wpm", "msd_error_rate",
                  "corrected_error_rate", "uncorrected_error_rate", "total_error_rate", "kspc",
                  "crossings", "crossings_per_character", "backspaces", "correct",
                  "incorrect_not_fixed", "incorrect_fixed", "fixes"]
# Added since: the entries that S runs between, and the mean of the phrases' wpm. A log without
# them times S from a phrase's first crossing to its finishing space.
ENTRY_COLUMNS = ["first_entry_ms", "last_entry_ms", "wpm_mean"]
TEXT_COLUMNS = {"symbol", "status", "target", "transcribed", "input_stream"}
WHOLE_COLUMNS = {"time_ms", "tick", "pointer_x", "pointer_y", "mx", "my", "hex_column",
                 "hex_row", "select_state", "phrase", "start_ms", "end_ms", "characters",
                 "crossings", "backspaces", "correct", "incorrect_not_fixed", "incorrect_fixed",
                 "fixes", "first_entry_ms", "last_entry_ms"}
# Columns that may be empty on a row: the symbol of an update that wrote none, the phrase of an
# update outside the copy task (earlier versions), the texts of the session row.
MAY_BE_EMPTY = {"symbol", "phrase", "target", "transcribed", "input_stream"}
# No figure of a log comes near this; beyond it sums and speeds could overflow, and whole
# numbers would no longer be exact.
LARGEST = 1e15
# Keys that must agree between the two files of one session.
SESSION_KEYS = ["participant", "condition", "session", "started"]
STATUSES = {"finished", "unfinished", "session"}


class LogError(Exception):
    """A log that cannot be read as a session: the message names the file and the fault."""


@dataclass
class Session:
    update_path: str
    phrase_path: str
    header: dict          # the "# key: value" lines of the update file
    participant: str
    condition: str
    number: int           # the session number
    updates: pd.DataFrame
    phrases: pd.DataFrame  # phrase rows, finished and unfinished, in file order
    totals: pd.Series      # the session row, or None when the log has none
    timed_from_entries: bool  # S from the first entry to the last (else from the first crossing)

    @property
    def label(self):
        return f"{self.participant} {self.condition} session {self.number}".replace("  ", " ")


def paths_of(path):
    """The update file and the phrase file of the session that path names (either of them)."""
    if path.endswith(".phrases.csv"):
        return path[: -len(".phrases.csv")] + ".csv", path
    stem = path[:-4] if path.endswith(".csv") else path
    return path, stem + ".phrases.csv"


@dataclass
class LogText:
    """A log file's whole lines: a last line without its end of line was cut short (hex ends
    every row with one) and is left out."""
    header: dict
    lines: list       # every whole line, the header block's among them
    row_lines: list   # the line number of each row below the column line, in order

    def line_of(self, row):
        return self.row_lines[row] if row < len(self.row_lines) else 0


def read_text(path):
    try:
        with open(path, encoding="utf-8", newline="") as file:
            text = file.read()
    except OSError as error:
        raise LogError(f"cannot read {path}: {error.strerror}") from None
    except UnicodeDecodeError:
        raise LogError(f"{path} is not a text file") from None
    pieces = text.split("\n")
    lines = [piece + "\n" for piece in pieces[:-1]]
    if pieces[-1]:
        print(f"hexstats: {path}:{len(pieces)}: the last row is cut short; the rows before it "
              "are read", file=sys.stderr)
    header = {}
    for line in lines:
        if not line.startswith("#"):
            break
        key, colon, value = line[1:].partition(":")
        if colon:
            header[key.strip()] = value.strip()
    # The lines that pandas reads as rows: below the column line, neither blank nor comments.
    counted = [n for n, line in enumerate(lines, 1) if line.strip() and not line.startswith("#")]
    return LogText(header, lines, counted[1:])


def numbers(path, log, rows, column):
    """The column as numbers: finite, within LARGEST, whole where the log writes whole numbers;
    an empty field (where one may be) is NaN."""
    text = rows[column].str.strip()
    empty = text == ""
    values = pd.to_numeric(text.mask(empty), errors="coerce")

    def refuse(bad, fault):
        row = int(np.flatnonzero(bad.to_numpy())[0])
        raise LogError(f"{path}:{log.line_of(row)}: {column} {fault}: {rows[column].iloc[row]}")

    if (values.isna() & ~empty).any():
        refuse(values.isna() & ~empty, "is not a number")
    if column not in MAY_BE_EMPTY and empty.any():
        raise LogError(f"{path}:{log.line_of(int(np.flatnonzero(empty)[0]))}: {column} is empty")
    known = values.notna()
    if (known & ~np.isfinite(values)).any():
        refuse(known & ~np.isfinite(values), "is not a finite number")
    if (known & (values.abs() >= LARGEST)).any():
        refuse(known & (values.abs() >= LARGEST), "is too large")
    if column in WHOLE_COLUMNS:
        if (known & (values != np.floor(values))).any():
            refuse(known & (values != np.floor(values)), "is not a whole number")
        return values.astype("Int64") if empty.any() else values.astype("int64")
    return values.astype(float)


def read_rows(path, columns, optional=()):
    """The header block and rows of path, with every column of columns (and of optional, where
    the log has it) checked. Every field is read as text first, so that no word of a phrase
    ("NA", "null") is taken for a missing value."""
    log = read_text(path)
    try:
        rows = pd.read_csv(io.StringIO("".join(log.lines)), comment="#", dtype=str,
                           keep_default_na=False)
    except pd.errors.EmptyDataError:
        raise LogError(f"{path} holds no column header") from None
    except (pd.errors.ParserError, ValueError) as error:
        raise LogError(f"{path} is not a CSV file: {str(error).strip()}") from None
    missing = [c for c in columns if c not in rows.columns]
    if missing:
        raise LogError(f"{path} has no column {', '.join(missing)}")
    for column in list(columns) + [c for c in optional if c in rows.columns]:
        if column in TEXT_COLUMNS:
            rows[column] = rows[column].fillna("")  # a row cut by a '#' has fewer fields
        else:
            rows[column] = numbers(path, log, rows, column)
    return log.header, rows


def read_session(path):
    """Reads the session that path names; raises LogError with the reason when it cannot."""
    update_path, phrase_path = paths_of(path)
    for file in (update_path, phrase_path):
        if not os.path.isfile(file):
            raise LogError(f"{file} is missing" + (" (the phrase file of " + update_path + ")"
                                                   if file == phrase_path else ""))
    header, updates = read_rows(update_path, UPDATE_COLUMNS)
    phrase_header, rows = read_rows(phrase_path, PHRASE_COLUMNS, ENTRY_COLUMNS)
    for key in SESSION_KEYS:
        if header.get(key) != phrase_header.get(key):
            raise LogError(f"{update_path} and {phrase_path} differ in their {key}: "
                           f"'{header.get(key, '')}' and '{phrase_header.get(key, '')}'")
    session_text = header.get("session", "")
    try:
        number = int(session_text)
    except ValueError:
        raise LogError(f"{update_path}: the header's session is not a whole number: "
                       f"'{session_text}'") from None
    participant = header.get("participant", "")
    if not participant:
        raise LogError(f"{update_path}: the header names no participant")

    updates["phrase"] = updates["phrase"].astype("Int64")
    unknown = sorted(set(rows["status"]) - STATUSES)
    if unknown:
        raise LogError(f"{phrase_path}: unknown status {', '.join(map(repr, unknown))}")
    session_rows = rows[rows["status"] == "session"]
    if len(session_rows) > 1:
        raise LogError(f"{phrase_path} holds {len(session_rows)} session rows")
    phrases = rows[rows["status"] != "session"].reset_index(drop=True)
    totals = session_rows.iloc[0] if len(session_rows) else None
    timed_from_entries = all(c in rows.columns for c in ENTRY_COLUMNS)
    if not timed_from_entries:
        print(f"hexstats: {phrase_path} comes from a version that timed each phrase from its "
              "first crossing to its finishing space: its seconds and wpm are copied as they "
              "are", file=sys.stderr)
    return Session(update_path, phrase_path, header, participant, header.get("condition", ""),
                   number, updates, phrases, totals, timed_from_entries)


def read_sessions(paths):
    """Every session named in paths, refused when two of them claim the same session."""
    sessions = [read_session(path) for path in paths]
    seen = {}
    for session in sessions:
        key = (session.participant, session.condition, session.number)
        if key in seen:
            raise LogError(f"{seen[key].update_path} and {session.update_path} are both "
                           f"{session.label}")
        seen[key] = session
    return sorted(sessions, key=lambda s: (s.participant, s.condition, s.number))
