#!/usr/bin/env bash
# installed_hex.sh BUILD_DIR E2E_DIR: cmake --install into a scratch prefix, then the installed
# hex under Xvfb (E2E_DIR/run_hex.sh) from an empty working directory with empty user folders.
# Steering up writes E's only with the language model, which it must find in PREFIX/share/hexwrite.
set -u
build=$1 e2e=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
for file in bin/hex bin/hexmodel bin/hexsim bin/hexplot bin/hex-grains bin/hexstats \
    share/hexwrite/newmodel.mc share/hexwrite/arial.dat share/hexwrite/phrases.txt \
    share/hexwrite/text56.dat share/hexwrite/text112.dat \
    share/man/man1/hex.1.gz share/applications/hexwrite.desktop; do
    [[ -s $prefix/$file ]] || fail "not installed: $file"
done
[[ -z $(ls "$prefix/bin" | grep -v -E '^(hex|hexmodel|hexsim|hexplot|hex-grains|hexstats)$') ]] ||
    fail "more than the programs in bin/: $(ls "$prefix/bin")"

mkdir "$scratch/empty" "$scratch/home"
HEX_WORKDIR=$scratch/empty HOME=$scratch/home \
    "$e2e/run_hex.sh" "$prefix/bin/hex" "^E{3,}$" 400,100,3 || fail "the installed hex did not run"
[[ -z $(ls -A "$scratch/empty") ]] || fail "the program left files in its working directory"
