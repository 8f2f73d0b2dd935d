#!/usr/bin/env bash
# settings_file.sh HEX: the program with a settings file in a scratch $XDG_CONFIG_HOME. A bad line
# ends it with status 2 and a message naming the file and line, before any window; --version
# still answers. No display is given, so a run that got as far as a window would fail too.
set -u
hex=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
config=$scratch/config/hexwrite/hex.conf
mkdir -p "$(dirname "$config")"
fail() { echo "FAIL: $*"; [[ -s $scratch/err ]] && sed 's/^/  stderr: /' "$scratch/err"; exit 1; }

run() { env -u DISPLAY XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" "$hex" "$@" \
    >"$scratch/out" 2>"$scratch/err"; status=$?; }

# Each case: the file's text, then the message expected on the first line of standard error.
cases=(
    $'# mine\nspeed = 0.8\n\nspeed: 2\n'   "hex: $config:4: expected 'key = value', not 'speed: 2'"
    $'sound = yes\nspeed = 9\n'            "hex: $config:2: --speed takes a number from 0.25 to 4, not '9'"
    $'colour = red\n'                      "hex: $config:1: unknown setting 'colour'"
    $'phrases = ~/none.txt\n'              "hex: the phrase file $scratch/none.txt: No such file or directory"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    printf '%s' "${cases[i]}" >"$config"
    run
    [[ $status -eq 2 ]] || fail "case $((i / 2 + 1)): status $status, expected 2"
    first=$(head -n 1 "$scratch/err")
    [[ $first == "${cases[i + 1]}"* ]] || fail "case $((i / 2 + 1)): '$first'"
    [[ ! -s $scratch/out ]] || fail "case $((i / 2 + 1)): wrote to standard output"
done

run --version
[[ $status -eq 0 && $(cat "$scratch/out") == "hex "* ]] || fail "--version with a bad file: $status"
echo "bad settings refused with their line numbers"
