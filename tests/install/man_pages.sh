#!/usr/bin/env bash
# man_pages.sh MAN_DIR PROGRAM_DIR NAME...: each MAN_DIR/NAME.1 renders with no warning, and
# every long option that `PROGRAM_DIR/NAME --help` lists is in the page.
set -u
man_dir=$1 program_dir=$2
shift 2
failed=0
for name in "$@"; do
    page=$man_dir/$name.1
    [[ -s $page ]] || { echo "FAIL: $page missing"; failed=1; continue; }
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || { echo "FAIL: $name(1) warns:"; echo "$warnings"; failed=1; }
    text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
    for option in $("$program_dir/$name" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -q -- "$option" <<<"$text" || { echo "FAIL: $name(1) lacks $option"; failed=1; }
    done
    [[ $text == *"hexwrite $(cd "$program_dir" && "./$name" --version | cut -d' ' -f2)"* ]] ||
        { echo "FAIL: $name(1) does not carry the program's version"; failed=1; }
done
((failed == 0)) && echo "$# pages render cleanly and name every option"
exit $failed
