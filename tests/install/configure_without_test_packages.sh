#!/usr/bin/env bash
# configure_without_test_packages.sh SOURCE_DIR: as on a machine set up by `scripts/setup run`,
# GoogleTest and Google Benchmark hidden from CMake. The default configuration leaves the tests
# and benchmarks out; -DHEX_TESTS=ON (what scripts/test passes) fails rather than build no test.
set -u
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

cmake -S "$source_dir" -B "$scratch/run" "${hidden[@]}" >"$scratch/run.log" 2>&1 ||
    { cat "$scratch/run.log"; fail "the build does not configure without the test packages"; }
[[ ! -e $scratch/run/tests && ! -e $scratch/run/bench ]] || fail "tests or benchmarks configured"
[[ -f $scratch/run/CPackConfig.cmake ]] || fail "no packaging"

if cmake -S "$source_dir" -B "$scratch/test" -DHEX_TESTS=ON "${hidden[@]}" >"$scratch/test.log" 2>&1
then
    fail "-DHEX_TESTS=ON configured without GoogleTest"
fi
echo "configures without the test packages; insists on them when asked for the tests"
