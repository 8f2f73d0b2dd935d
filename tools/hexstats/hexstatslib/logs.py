"""Reading a session's two log files: the header block, the update rows, the phrase rows.

A session is written as NAME.csv (one row per update) and NAME.phrases.csv (one row per phrase
and a session row of totals), both opening with the same block of "# key: value" lines.
"""

import os
from dataclasses import dataclass

import pandas as pd

UPDATE_COLUMNS = ["time_ms", "tick", "pointer_x", "pointer_y", "mx", "my", "hex_column",
                  "hex_row", "select_state", "click_prob", "symbol", "phrase"]
PHRASE_COLUMNS = ["phrase", "status", "target", "transcribed", "input_stream", "start_ms",
                  "end_ms", "seconds", "characters", "wpm", "msd_error_rate",
                  "corrected_error_rate", "uncorrected_error_rate", "total_error_rate", "kspc",
                  "crossings", "crossings_per_character", "backspaces", "correct",
                  "incorrect_not_fixed", "incorrect_fixed", "fixes"]
TEXT_COLUMNS = {"symbol", "status", "target", "transcribed", "input_stream"}
# Columns that may be empty on a row: the symbol of an update that wrote none, the phrase of an
# update outside the copy task, the texts of the session row.
MAY_BE_EMPTY = {"symbol", "phrase", "target", "transcribed", "input_stream"}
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

    @property
    def label(self):
        return f"{self.participant} {self.condition} session {self.number}".replace("  ", " ")


def paths_of(path):
    """The update file and the phrase file of the session that path names (either of them)."""
    if path.endswith(".phrases.csv"):
        return path[: -len(".phrases.csv")] + ".csv", path
    stem = path[:-4] if path.endswith(".csv") else path
    return path, stem + ".phrases.csv"


def read_header(path):
    """The "# key: value" lines at the top of path, as a dict of stripped strings."""
    header = {}
    try:
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                if not line.startswith("#"):
                    break
                key, colon, value = line[1:].partition(":")
                if colon:
                    header[key.strip()] = value.strip()
    except OSError as error:
        raise LogError(f"cannot read {path}: {error.strerror}") from None
    except UnicodeDecodeError:
        raise LogError(f"{path} is not a text file") from None
    return header


def read_rows(path, columns):
    """The rows of path under its header block, with every column of columns checked."""
    try:
        rows = pd.read_csv(path, comment="#", dtype={c: str for c in TEXT_COLUMNS},
                           keep_default_na=False, na_values={c: [""] for c in columns
                                                             if c not in TEXT_COLUMNS})
    except pd.errors.EmptyDataError:
        raise LogError(f"{path} holds no column header") from None
    except (pd.errors.ParserError, ValueError) as error:
        raise LogError(f"{path} is not a CSV file: {str(error).strip()}") from None
    missing = [c for c in columns if c not in rows.columns]
    if missing:
        raise LogError(f"{path} has no column {', '.join(missing)}")
    for column in columns:
        if column in TEXT_COLUMNS:
            continue
        values = pd.to_numeric(rows[column], errors="coerce")
        bad = values.isna() & rows[column].notna()
        if bad.any():
            line = first_data_line(path) + int(bad.idxmax())
            raise LogError(f"{path}:{line}: {column} is not a number: {rows[column][bad.idxmax()]}")
        if column not in MAY_BE_EMPTY and values.isna().any():
            line = first_data_line(path) + int(values.isna().idxmax())
            raise LogError(f"{path}:{line}: {column} is empty")
        rows[column] = values
    return rows


def first_data_line(path):
    """The line number of the first row below the column header."""
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            if not line.startswith("#"):
                return number + 1
    return 1


def read_session(path):
    """Reads the session that path names; raises LogError with the reason when it cannot."""
    update_path, phrase_path = paths_of(path)
    for file in (update_path, phrase_path):
        if not os.path.isfile(file):
            raise LogError(f"{file} is missing" + (" (the phrase file of " + update_path + ")"
                                                   if file == phrase_path else ""))
    header = read_header(update_path)
    phrase_header = read_header(phrase_path)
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

    updates = read_rows(update_path, UPDATE_COLUMNS)
    updates["phrase"] = updates["phrase"].astype("Int64")
    updates["symbol"] = updates["symbol"].fillna("")
    rows = read_rows(phrase_path, PHRASE_COLUMNS)
    for column in ("target", "transcribed", "input_stream"):
        rows[column] = rows[column].fillna("")
    unknown = sorted(set(rows["status"]) - STATUSES)
    if unknown:
        raise LogError(f"{phrase_path}: unknown status {', '.join(map(repr, unknown))}")
    session_rows = rows[rows["status"] == "session"]
    if len(session_rows) > 1:
        raise LogError(f"{phrase_path} holds {len(session_rows)} session rows")
    phrases = rows[rows["status"] != "session"].reset_index(drop=True)
    phrases["phrase"] = phrases["phrase"].astype(int)
    totals = session_rows.iloc[0] if len(session_rows) else None
    return Session(update_path, phrase_path, header, participant, header.get("condition", ""),
                   number, updates, phrases, totals)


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
