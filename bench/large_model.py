#!/usr/bin/env python3
"""Makes a large word model with the project's own builder, for the load and memory benches.

    bench/large_model.py HEXMODEL OUT.mc [WORDS]

WORDS (600000) distinct pseudo-words: letters drawn by their frequency in English text,
lengths from 1 to 16, 6.2 on average, so that words share their first letters about as a
large vocabulary does (2.35 nodes a word: 1.41 million nodes for 600000 words; the default
model has 2.43). Each word gets a Zipf-like count, 10^7 / rank; the
list goes to hexmodel as a word<TAB>count file. A fixed seed makes the same model every time.
"""
import os
import random
import subprocess
import sys
import tempfile

LETTERS = "etaoinshrdlcumwfgypbvkjxqz"
WEIGHTS = [12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0, 4.3, 4.0, 2.8, 2.8, 2.4, 2.4, 2.2,
           2.0, 2.0, 1.9, 1.5, 1.0, 0.8, 0.15, 0.15, 0.10, 0.07]
LENGTHS = list(range(1, 17))
LENGTH_WEIGHTS = [4, 16, 45, 85, 95, 75, 50, 30, 16, 8, 4, 2, 1, 1, 1, 1]


def words(count, rng):
    seen = set()
    while len(seen) < count:
        length = rng.choices(LENGTHS, LENGTH_WEIGHTS)[0]
        word = "".join(rng.choices(LETTERS, WEIGHTS, k=length))
        if word not in seen:
            seen.add(word)
            yield word


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    hexmodel, out = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 600000
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as work:
        listing = os.path.join(work, "words.tsv")
        with open(listing, "w") as f:
            for rank, word in enumerate(words(count, rng), start=1):
                f.write(f"{word}\t{max(1, 10**7 // rank)}\n")
        subprocess.run([hexmodel, "-f", listing, "-o", out], check=True)


if __name__ == "__main__":
    main()
