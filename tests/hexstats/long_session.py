#!/usr/bin/python3
"""A long copy-task session in the log format of hex, for the figures' test: a simulated writer
steers the cursor from hexagon to hexagon over the lattice, one update every 10 ms, mistyping
now and then and erasing the letter. Deterministic for a seed.

    long_session.py STEM MINUTES [SEED]   writes STEM.csv and STEM.phrases.csv
"""

import math
import random
import sys

RADIUS = 160.0
ROW_HEIGHT = 0.86602540378
# Lattice steps by direction (0 up, clockwise), from an even row and from an odd one.
STEPS = [[(0, -2), (1, -1), (1, 1), (0, 2), (-2, 1), (-2, -1)],
         [(0, -2), (2, -1), (2, 1), (0, 2), (-1, 1), (-1, -1)]]
LETTERS = [["E", "O", "U", "", "I", "A"], ["G", "R", "T", "Y", "", "_"],
           ["F", "H", "S", "J", "Z", ""], ["", "P", "D", "C", "B", "K"],
           ["Q", "", "", "", "<-", "X"], ["W", "V", "", "N", "M", "L"]]
PHRASES = ["the kettle is on the stove", "please close the back door", "we ran out of milk again",
           "my bike has a flat tyre", "the bus was late this morning", "call me when you get home",
           "the cat sleeps on the sofa", "dinner is ready at seven"]
HEADER = ["participant: PL", "condition: pull", "session: 1", "started: 2026-12-20T09:00:00+00:00",
          "version: 0.9.0", "speed: 1", "pull: 1", "dead_zone: 30", "pull_law: plain",
          "backspace_prior: 0.05", "take_word: no", "text_size:", "rest_zone: no", "type: no",
          "quit_symbol: no", "sound: no", "model: /opt/hex/newmodel.mc",
          "model_sha256: " + "0" * 64, "learn:", "window: 800x600", "phrases: phrases.txt",
          "shuffle:", "count:"]
UPDATE_COLUMNS = ("time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,"
                  "click_prob,symbol,phrase")
PHRASE_COLUMNS = ("phrase,status,target,transcribed,input_stream,start_ms,end_ms,seconds,"
                  "characters,wpm,msd_error_rate,corrected_error_rate,uncorrected_error_rate,"
                  "total_error_rate,kspc,crossings,crossings_per_character,backspaces,correct,"
                  "incorrect_not_fixed,incorrect_fixed,fixes,first_entry_ms,last_entry_ms,"
                  "wpm_mean")


def centre(column, row):
    return (column + (0.5 if row & 1 else 0.0)) * RADIUS, row * RADIUS * ROW_HEIGHT


def moves_of(label):
    for group in range(6):
        for letter in range(6):
            if LETTERS[group][letter] == label:
                return [group, letter]
    raise ValueError(label)


class Writer:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.x, self.y = centre(1, 0)
        self.hexagon = (1, 0)
        self.tick = 0
        self.rows = []

    def nearest(self):
        column, row = self.hexagon
        best = (math.hypot(self.x - centre(column, row)[0], self.y - centre(column, row)[1]),
                self.hexagon)
        for step in STEPS[row & 1]:
            other = (column + step[0], row + step[1])
            cx, cy = centre(*other)
            best = min(best, (math.hypot(self.x - cx, self.y - cy), other))
        return best[1]

    def update(self, select_state, symbol, phrase):
        self.tick += 1
        self.rows.append(f"{self.tick * 10},{self.tick},400,300,{-round(self.x)},"
                         f"{-round(self.y)},{self.hexagon[0]},{self.hexagon[1]},{select_state},"
                         f"{self.random.random() * 0.4:.4f},{symbol},{phrase}")

    def cross(self, direction, select_state, phrase):
        """Steers into the neighbour in direction; the update that crosses is left to the caller."""
        column, row = self.hexagon
        step = STEPS[row & 1][direction]
        target = centre(column + step[0], row + step[1])
        aim = self.random.uniform(0.5, 0.8)
        speed = self.random.uniform(250, 600)  # px/s
        while True:
            dx, dy = target[0] - self.x, target[1] - self.y
            distance = math.hypot(dx, dy)
            pace = min(speed * 0.01, distance * 0.05 + 0.5)
            self.x += pace * dx / distance + self.random.gauss(0, 0.8)
            self.y += pace * dy / distance + self.random.gauss(0, 0.8)
            if self.nearest() != self.hexagon and distance < RADIUS * (1.8 - aim):
                self.hexagon = self.nearest()
                return
            self.update(select_state, "", phrase)

    def rest(self, seconds, phrase):
        for _ in range(int(seconds * 100)):
            self.update(0, "", phrase)

    def select(self, label, phrase):
        group, letter = moves_of(label)
        self.cross(group, 0, phrase)
        self.update(group + 1, "", phrase)
        self.cross(letter, group + 1, phrase)
        self.update(0, label, phrase)
        return self.tick * 10


def session(minutes, seed):
    writer = Writer(seed)
    phrase_rows, totals = [], []
    number = 0
    while writer.tick < minutes * 6000:
        target = PHRASES[number % len(PHRASES)]
        number += 1
        start = writer.tick * 10 + 10
        stream, entries = "", []
        for character in target:
            if character != " " and writer.random.random() < 0.04:
                wrong = writer.random.choice("ETAONRISH")
                entries.append(writer.select(wrong, number))
                entries.append(writer.select("<-", number))
                stream += wrong + "<"
            entries.append(writer.select("_" if character == " " else character.upper(),
                                         number))
            stream += "_" if character == " " else character.upper()
        end = writer.select("_", number)
        seconds = (entries[-1] - entries[0]) / 1000
        characters, fixes = len(target), stream.count("<")
        wpm = (characters - 1) / seconds * 12
        phrase_rows.append(
            f"{number},finished,{target},{target.upper()},{stream},{start},{end},{seconds:.3f},"
            f"{characters},{wpm:.2f},0.0000,{fixes / (characters + fixes):.4f},0.0000,"
            f"{fixes / (characters + fixes):.4f},{len(stream) / characters:.4f},"
            f"{2 * (len(stream) + 1)},{2 * (len(stream) + 1) / (characters + 1):.3f},{fixes},"
            f"{characters},0,{fixes},{fixes},{entries[0]},{entries[-1]},{wpm:.2f}")
        writer.rest(writer.random.uniform(0.5, 2.0), number + 1)
        totals.append((characters, seconds, wpm, start, end, entries[0], entries[-1]))
    characters = sum(t[0] for t in totals)
    seconds = sum(t[1] for t in totals)
    phrase_rows.append(
        f"0,session,,,,{totals[0][3]},{totals[-1][4]},{seconds:.3f},{characters},"
        f"{(characters - len(totals)) / seconds * 12:.2f},0.0000,0.0000,0.0000,0.0000,1.0000,0,"
        f"2.000,0,{characters},0,0,0,{totals[0][5]},{totals[-1][6]},"
        f"{sum(t[2] for t in totals) / len(totals):.2f}")
    return writer.rows, phrase_rows


def main(stem, minutes, seed=1):
    rows, phrase_rows = session(float(minutes), int(seed))
    header = "".join(f"# {line}\n" for line in HEADER)
    with open(stem + ".csv", "w", encoding="utf-8") as out:
        out.write(header + UPDATE_COLUMNS + "\n" + "\n".join(rows) + "\n")
    with open(stem + ".phrases.csv", "w", encoding="utf-8") as out:
        out.write(header + PHRASE_COLUMNS + "\n" + "\n".join(phrase_rows) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
