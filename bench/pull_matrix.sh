#!/bin/sh
# The pull matrix: every writer profile under every pull setting, five seeds each, on
# data/phrases.txt; a Markdown table of the means and standard deviations over the seeds on
# standard output. Run by hand from the source folder after a build (minutes, not for CI):
#   bench/pull_matrix.sh [BUILD_DIR [JOBS]]
# wpm counts only the phrases written exactly (the time of every phrase counts).
# MATRIX_PROFILES, MATRIX_SETTINGS and MATRIX_SEEDS replace the lists below; a setting is
# "name:hexsim options" with commas for spaces.
set -eu
build=${1:-build}
jobs=${2:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}
profiles=${MATRIX_PROFILES:-"sight-gentle sight anticipating anticipating-every-tick noisy-oracle oracle"}
settings=${MATRIX_SETTINGS:-"off:--pull,0 plain:--pull,1 plain-0.5:--pull,0.5 cond:--pull-law,conditioned,--pull,1 cond-0.5:--pull-law,conditioned,--pull,0.5 cond-0.35:--pull-law,conditioned,--pull,0.35 cond-0.25:--pull-law,conditioned,--pull,0.25"}
seeds=${MATRIX_SEEDS:-"1 2 3 4 5"}
phrases=data/phrases.txt
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for profile in $profiles; do
    for setting in $settings; do
        for seed in $seeds; do
            echo "$profile ${setting%%:*} $seed $(echo "${setting#*:}" | tr , ' ')"
        done
    done
done | xargs -P "$jobs" -L 1 sh -c '
    profile=$1 name=$2 seed=$3; shift 3
    "'"$build"'/hexsim" '"$phrases"' --profile "$profile" --seed "$seed" --max-seconds 60 "$@" \
        > "'"$out"'/$profile.$name.$seed" || true' sh

echo "| profile | setting | wpm | crossings/char | wrong crossings | exact of 50 |"
echo "|---|---|---|---|---|---|"
for profile in $profiles; do
    for setting in $settings; do
        name=${setting%%:*}
        for seed in $seeds; do
            awk '
                $1 ~ /^[0-9]+$/ && $6 == "yes" {
                    phrase = $7; for (i = 8; i <= NF; i++) phrase = phrase " " $i; chars += length(phrase) - 1
                }
                $1 == "all" { seconds = $2; cpc = $4; wrong = $5; split($6, e, "/"); exact = e[1] }
                END { printf "%.4f %.4f %d %d\n", (seconds > 0 ? chars / 5 / seconds * 60 : 0), cpc, wrong, exact }
            ' "$out/$profile.$name.$seed"
        done | awk -v p="$profile" -v s="$name" '
            { for (i = 1; i <= 4; i++) { sum[i] += $i; sq[i] += $i * $i } n++ }
            function cell(i, f) {
                m = sum[i] / n; v = n > 1 ? (sq[i] - n * m * m) / (n - 1) : 0
                return sprintf(f " ± " f, m, v > 0 ? sqrt(v) : 0)
            }
            END { printf "| %s | %s | %s | %s | %s | %s |\n", p, s, cell(1, "%.2f"), cell(2, "%.3f"), cell(3, "%.0f"), cell(4, "%.1f") }'
    done
done
