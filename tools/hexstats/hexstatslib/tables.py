"""The tables: one row per phrase, one per session, and the learning curve's means.

The phrase and session figures are the program's own, copied from the logs; only a session
whose log has no session row (the program was stopped before writing it) gets its totals
summed here from its finished phrases, by the same definitions.
"""

import math
import sys

import pandas as pd

KEYS = ["participant", "condition", "session"]
MEASURES = ["wpm", "msd_error_rate", "corrected_error_rate", "uncorrected_error_rate",
            "total_error_rate", "kspc", "crossings_per_character"]
PHRASE_TABLE = KEYS + ["phrase", "status", "target", "transcribed", "seconds", "characters"] + \
    MEASURES + ["backspaces"]
# A session's speed twice: the rate of the sums (wpm) and the mean of its phrases' rates.
SESSION_MEASURES = ["wpm", "wpm_mean"] + MEASURES[1:]
SESSION_TABLE = KEYS + ["started", "phrases", "unfinished", "seconds", "characters"] + \
    SESSION_MEASURES + ["backspaces", "totals"]
# Digits shown in the Markdown tables: as many as the log writes.
DIGITS = {"seconds": 3, "wpm": 2, "wpm_mean": 2, "msd_error_rate": 4, "corrected_error_rate": 4,
          "uncorrected_error_rate": 4, "total_error_rate": 4, "kspc": 3,
          "crossings_per_character": 3}

# Two-sided 95 % quantiles of Student's t for 1 to 30 degrees of freedom.
T_975 = [12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228, 2.201, 2.179,
         2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
         2.060, 2.056, 2.052, 2.048, 2.045, 2.042]


def t_975(degrees):
    """The 0.975 quantile of Student's t; beyond the table, its expansion about the normal's."""
    if degrees <= len(T_975):
        return T_975[degrees - 1]
    z = 1.959964
    return z + (z ** 3 + z) / (4 * degrees) + (5 * z ** 5 + 16 * z ** 3 + 3 * z) / (96 * degrees ** 2)


def keys_of(session):
    return {"participant": session.participant, "condition": session.condition,
            "session": session.number}


def phrase_table(sessions):
    frames = []
    for session in sessions:
        rows = session.phrases.copy()
        for key, value in keys_of(session).items():
            rows[key] = value
        frames.append(rows[PHRASE_TABLE])
    if not frames:
        return pd.DataFrame(columns=PHRASE_TABLE)
    return pd.concat(frames, ignore_index=True)


def totals_from_phrases(finished):
    """Session totals over finished phrase rows, as the program sums them: rates over summed
    counts, words per minute over summed (|T| - 1) and seconds. The minimum-string-distance
    rate and the crossings per character need figures the phrase rows do not hold; with no
    finished phrase there is no measure at all, rather than a speed and error rate of 0."""
    if finished.empty:
        return {"seconds": 0.0, "characters": 0, "backspaces": 0,
                **{measure: math.nan for measure in SESSION_MEASURES}}
    sum_of = {c: finished[c].sum() for c in ["seconds", "characters", "backspaces", "correct",
                                             "incorrect_not_fixed", "incorrect_fixed"]}
    timed = (finished["characters"] - 1).clip(lower=0).sum()
    keystrokes = finished["input_stream"].str.len().sum()
    counted = sum_of["correct"] + sum_of["incorrect_not_fixed"] + sum_of["incorrect_fixed"]
    rate = (lambda part: part / counted) if counted else (lambda part: 0.0)
    return {"seconds": sum_of["seconds"], "characters": sum_of["characters"],
            "wpm": timed / sum_of["seconds"] * 60 / 5 if sum_of["seconds"] > 0 else 0.0,
            "wpm_mean": finished["wpm"].mean(),
            "msd_error_rate": math.nan,
            "corrected_error_rate": rate(sum_of["incorrect_fixed"]),
            "uncorrected_error_rate": rate(sum_of["incorrect_not_fixed"]),
            "total_error_rate": rate(sum_of["incorrect_fixed"] + sum_of["incorrect_not_fixed"]),
            "kspc": keystrokes / sum_of["characters"] if sum_of["characters"] else 0.0,
            "crossings_per_character": math.nan, "backspaces": sum_of["backspaces"]}


def session_table(sessions):
    rows = []
    for session in sessions:
        finished = session.phrases[session.phrases["status"] == "finished"]
        row = keys_of(session)
        row["started"] = session.header.get("started", "")
        row["phrases"] = len(finished)
        row["unfinished"] = int((session.phrases["status"] == "unfinished").sum())
        if session.totals is not None:
            for column in ["seconds", "characters"] + MEASURES + ["backspaces"]:
                row[column] = session.totals[column]
            # Logs of earlier versions have no mean of the phrases' rates: it is taken from
            # their finished phrases' wpm.
            row["wpm_mean"] = (session.totals["wpm_mean"] if session.timed_from_entries else
                               finished["wpm"].mean() if len(finished) else 0.0)
            row["totals"] = "log"
        else:
            print(f"hexstats: {session.phrase_path} has no session row: its totals are summed "
                  f"from its {len(finished)} finished phrases", file=sys.stderr)
            row.update(totals_from_phrases(finished))
            row["totals"] = "phrases"
        rows.append(row)
    return pd.DataFrame(rows, columns=SESSION_TABLE)


def mean_interval(values):
    """Mean and the two ends of its 95 % t interval; the ends are NaN for one value."""
    values = [v for v in values if not math.isnan(v)]
    n = len(values)
    if n == 0:
        return math.nan, math.nan, math.nan
    mean = sum(values) / n
    if n < 2:
        return mean, math.nan, math.nan
    sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
    half = t_975(n - 1) * sd / math.sqrt(n)
    return mean, mean - half, mean + half


def measured_sessions(sessions_table):
    """The sessions with a finished phrase: the others have no speed or error rate to average
    (their totals row reads 0)."""
    return sessions_table[sessions_table["phrases"] > 0]


def learning_curve(sessions_table, measures=("wpm", "total_error_rate")):
    """Per condition and session number: participants, and each measure's mean and interval,
    over the measured sessions."""
    columns = ["condition", "session", "participants"] + [
        f"{measure}_{part}" for measure in measures for part in ("mean", "ci_low", "ci_high")]
    rows = []
    for (condition, number), group in measured_sessions(sessions_table).groupby(
            ["condition", "session"], sort=True):
        row = {"condition": condition, "session": number, "participants": len(group)}
        for measure in measures:
            mean, low, high = mean_interval(list(group[measure].astype(float)))
            row[f"{measure}_mean"] = mean
            row[f"{measure}_ci_low"] = low
            row[f"{measure}_ci_high"] = high
        rows.append(row)
    return pd.DataFrame(rows, columns=columns)


# What a spreadsheet runs as a formula when a cell starts with it.
FORMULA_STARTS = ("=", "+", "-", "@", "\t", "\r")


def spreadsheet_safe(table):
    """table with every text cell that a spreadsheet would run as a formula written after an
    apostrophe, the mark that keeps a cell text; numbers are left as they are."""
    safe = table.copy()
    for column in safe.columns:
        if safe[column].dtype == object:
            safe[column] = safe[column].map(
                lambda v: "'" + v if isinstance(v, str) and v.startswith(FORMULA_STARTS) else v)
    return safe


def markdown(table):
    """table as a Markdown table, numbers right-aligned with the log's digits."""
    def cell(column, value):
        if isinstance(value, float):
            if math.isnan(value):
                return ""
            return f"{value:.{DIGITS.get(column, 4)}f}"
        return str(value).replace("|", "\\|")

    numeric = [pd.api.types.is_numeric_dtype(table[c]) for c in table.columns]
    lines = ["| " + " | ".join(table.columns) + " |",
             "|" + "|".join("---:" if n else "---" for n in numeric) + "|"]
    for values in table.itertuples(index=False):
        lines.append("| " + " | ".join(cell(c, v) for c, v in zip(table.columns, values)) + " |")
    return "\n".join(lines) + "\n"
