#!/usr/bin/env python3
"""The pull matrix: every writer profile under every setting (pull, law, word stage, speed, ...),
several seeds, on one or more phrase files; a Markdown table of the means and standard
deviations over the seeds, and the rule that picks a default from it.

Run by hand from the source folder after a build (minutes, not for CI):

    bench/pull_matrix.py [--build DIR] [--jobs N] [--seeds 1,2,3,4,5]
                         [--phrases data/phrases.txt,data/everyday-phrases.txt]
                         [--profiles a,b] [--settings "name:hexsim options;..."]
                         [--baseline NAME] [--rule human|gaze] [--max-seconds 60]

A setting is "name:options", the options as hexsim takes them. wpm counts only the phrases
written exactly (the time of every phrase counts), as in BENCHMARKS.md. A phrase file may hold
what the interface writes: capitals, digits, the marks of the symbol table and Enter (written
"\\n", which hexsim prints as it stands and counts here as one character).

The rule (--rule human): against the baseline (no pull, no stage), a setting (a) is no slower
for any human-like profile, (b) loses no phrase (of any seed) that the baseline writes exactly,
(c) is no slower for the oracle; of those, the one with the largest mean gain over the
human-like profiles wins. --rule gaze: (b) alone against the baseline, over the gaze profiles,
then the largest mean gain.
"""
import argparse
import concurrent.futures
import os
import statistics
import subprocess
import sys

HUMAN = ["sight-gentle", "sight", "anticipating", "anticipating-every-tick"]
GAZE = ["gaze", "gaze-jittery"]
DEFAULT_PROFILES = HUMAN + ["noisy-oracle", "oracle"]
DEFAULT_SETTINGS = (
    "off:--pull 0 --word-stage 0;"
    "plain:--pull 1 --pull-law plain --word-stage 0;"
    "cond-0.35-bs0.1:--pull 0.35 --pull-law conditioned --backspace-prior 0.1 --word-stage 0;"
    "s3:--pull 0 --word-stage 3;"
    "s5:--pull 0 --word-stage 5;"
    "s5-cond-0.25:--pull 0.25 --pull-law conditioned --word-stage 5;"
    "s5-cond-0.35:--pull 0.35 --pull-law conditioned --backspace-prior 0.1 --word-stage 5;"
    "s5-plain-0.25:--pull 0.25 --pull-law plain --word-stage 5;"
    "s5-plain:--pull 1 --pull-law plain --word-stage 5"
)


def run(build, phrases, profile, setting, seed, max_seconds):
    name, options = setting
    command = [os.path.join(build, "hexsim"), phrases, "--profile", profile, "--seed", str(seed),
               "--max-seconds", str(max_seconds)] + options.split()
    out = subprocess.run(command, capture_output=True, text=True).stdout
    rows, total = {}, None
    for line in out.splitlines():
        fields = line.split()
        if not fields:
            continue
        if fields[0].isdigit() and len(fields) >= 7:
            rows[int(fields[0])] = (fields[5] == "yes", " ".join(fields[6:]).split(" -> ")[0])
        elif fields[0] == "all":
            total = (float(fields[1]), float(fields[3]), int(fields[4]),
                     int(fields[5].split("/")[0]))
    if total is None:
        raise SystemExit("hexsim gave no total: " + " ".join(command))
    seconds, cpc, wrong, exact = total
    chars = sum(len(phrase.replace("\\n", "\n")) - 1 for ok, phrase in rows.values() if ok)
    wpm = chars / 5 / seconds * 60 if seconds > 0 else 0.0
    return {"wpm": wpm, "cpc": cpc, "wrong": wrong, "exact": exact,
            "written": {number for number, (ok, _) in rows.items() if ok}}


def mean_sd(values, digits):
    mean = statistics.mean(values)
    sd = statistics.stdev(values) if len(values) > 1 else 0.0
    return f"{mean:.{digits}f} ± {sd:.{digits}f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--seeds", default="1,2,3,4,5")
    parser.add_argument("--phrases", default="data/phrases.txt,data/everyday-phrases.txt")
    parser.add_argument("--profiles", default=",".join(DEFAULT_PROFILES))
    parser.add_argument("--settings", default=DEFAULT_SETTINGS)
    parser.add_argument("--baseline", default="off")
    parser.add_argument("--rule", choices=["human", "gaze"], default="human")
    parser.add_argument("--max-seconds", type=float, default=60)
    args = parser.parse_args()

    seeds = [int(s) for s in args.seeds.split(",")]
    files = args.phrases.split(",")
    profiles = args.profiles.split(",")
    settings = [tuple(item.split(":", 1)) for item in args.settings.split(";") if item.strip()]
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for f in files:
            for p in profiles:
                for s in settings:
                    for seed in seeds:
                        jobs[(f, p, s[0], seed)] = pool.submit(run, args.build, f, p, s, seed,
                                                               args.max_seconds)
    results = {key: job.result() for key, job in jobs.items()}

    for f in files:
        print(f"\n`{f}`\n")
        print("| profile | setting | wpm | crossings/char | wrong crossings | exact |")
        print("|---|---|---|---|---|---|")
        for p in profiles:
            for name, _ in settings:
                cells = [results[(f, p, name, seed)] for seed in seeds]
                print(f"| {p} | {name} | {mean_sd([c['wpm'] for c in cells], 2)} | "
                      f"{mean_sd([c['cpc'] for c in cells], 3)} | "
                      f"{mean_sd([c['wrong'] for c in cells], 0)} | "
                      f"{mean_sd([c['exact'] for c in cells], 1)} |")

    judged = HUMAN if args.rule == "human" else GAZE
    judged = [p for p in judged if p in profiles]
    base = args.baseline

    def mean_wpm(f, p, name):
        return statistics.mean(results[(f, p, name, seed)]["wpm"] for seed in seeds)

    def gain(f, p, name):
        b = mean_wpm(f, p, base)
        return (mean_wpm(f, p, name) - b) / b if b > 0 else float("inf")

    print("\n| setting | worst gain | mean gain | lost phrases | oracle gain | crossings/char, "
          "worst | meets |")
    print("|---|---|---|---|---|---|---|")
    best = None
    for name, _ in settings:
        if name == base:
            continue
        gains = [gain(f, p, name) for f in files for p in judged]
        lost = sum(len(results[(f, p, base, seed)]["written"] -
                       results[(f, p, name, seed)]["written"])
                   for f in files for p in judged for seed in seeds)
        oracle = [gain(f, "oracle", name) for f in files] if "oracle" in profiles else [0.0]
        cpc = max(statistics.mean(results[(f, p, name, seed)]["cpc"] for seed in seeds)
                  for f in files for p in judged)
        if args.rule == "human":
            meets = min(gains) >= 0 and lost == 0 and min(oracle) >= 0
        else:
            meets = lost == 0
        mean_gain = statistics.mean(gains)
        print(f"| {name} | {100 * min(gains):+.1f} % | {100 * mean_gain:+.1f} % | {lost} | "
              f"{100 * min(oracle):+.1f} % | {cpc:.3f} | {'yes' if meets else 'no'} |")
        if meets and (best is None or mean_gain > best[1]):
            best = (name, mean_gain)
    print(f"\nchosen: {best[0] if best else 'none'}")


if __name__ == "__main__":
    sys.exit(main())
