#!/usr/bin/env bash
# debian_package.sh BUILD_DIR VERSION: builds the package with CPack, checks its fields and
# contents and lintian's verdict (no error and no warning, with the pedantic and informational
# tags on), unpacks it into a scratch root with dpkg -x and runs the programs found there:
# hex --version, hexstats --version, and hexmodel on a small corpus whose model the installed
# hexsim then writes with.
set -u
build=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$scratch"/out/hexwrite_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one hexwrite_*.deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

[[ $(dpkg-deb -f "$deb" Package) == hexwrite ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for needed in liballegro4.4 libxtst6 libxext6 libx11-6 libc6 libstdc++6 python3 python3-pandas \
    python3-matplotlib; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
        fail "Depends lacks $needed"
done
twice=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | sort | uniq -d)
[[ -z $twice ]] || fail "Depends names more than once: $twice"
lintian -I -E --pedantic "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" ||
    { cat "$scratch/lintian.log" "$scratch/lintian.err"; fail "lintian failed"; }
faults=$(grep -E '^[EW]: ' "$scratch/lintian.log")
[[ -z $faults ]] || fail "lintian: $faults"
echo "lintian: $(grep -c . "$scratch/lintian.log") tags, none an error or a warning"
# Everything under /usr, nothing run at install or removal: it removes cleanly.
outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -E '^\./(usr/.*)?$')
[[ -z $outside ]] || fail "files outside /usr: $outside"
dpkg-deb -e "$deb" "$scratch/control"
scripts=$(ls "$scratch/control" | grep -v -E '^(control|md5sums)$')
[[ -z $scripts ]] || fail "maintainer scripts: $scripts"

root=$scratch/root
dpkg -x "$deb" "$root"
for file in bin/hex bin/hexmodel bin/hexsim bin/hexplot bin/hex-grains bin/hexstats \
    share/hexwrite/hexstatslib/tables.py share/man/man1/hexstats.1.gz \
    share/icons/hicolor/scalable/apps/hexwrite.svg \
    share/doc/hexwrite/copyright share/doc/hexwrite/changelog.gz \
    share/hexwrite/newmodel.mc share/hexwrite/arial.dat share/hexwrite/phrases.txt \
    share/hexwrite/text56.dat share/hexwrite/text112.dat \
    share/hexwrite/click.wav share/hexwrite/silent.wav share/hexwrite/select.wav \
    share/hexwrite/selhex.wav share/hexwrite/hexsel.wav \
    share/man/man1/hex.1.gz share/man/man1/hexmodel.1.gz share/man/man1/hexsim.1.gz \
    share/man/man1/hexplot.1.gz share/man/man1/hex-grains.1.gz \
    share/applications/hexwrite.desktop; do
    [[ -s $root/usr/$file ]] || fail "the package lacks /usr/$file"
done
desktop-file-validate "$root/usr/share/applications/hexwrite.desktop" || fail "desktop entry"
for exec_program in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/usr/share/applications/hexwrite.desktop"); do
    [[ -x $root/usr/bin/$exec_program ]] || fail "the desktop entry runs '$exec_program', not installed"
done

# The installed programs, from an empty folder with empty user folders.
mkdir "$scratch/work" "$scratch/home"
cd "$scratch/work"
export HOME=$scratch/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
[[ $("$root/usr/bin/hex" --version) == "hex $version" ]] || fail "hex --version"
[[ $("$root/usr/bin/hexstats" --version) == "hexstats $version" ]] ||
    fail "the installed hexstats does not run: $("$root/usr/bin/hexstats" --version 2>&1 | tail -n 1)"
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/hexwrite.desktop")
[[ -s $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "the desktop entry's icon '$icon'"

# The corpus reader skips the first 349 lines of a corpus.
{
    for i in $(seq 349); do echo "head line $i is never read"; done
    for i in $(seq 40); do echo "the cat sat on the mat and the dog ate the hat"; done
} >corpus.txt
"$root/usr/bin/hexmodel" corpus.txt -o newmodel.mc >hexmodel.out 2>&1 ||
    { cat hexmodel.out; fail "the installed hexmodel failed"; }
[[ -s newmodel.mc ]] || fail "no model written"
grep -q " 480 words read" hexmodel.out || fail "the head of the corpus was read: $(cat hexmodel.out)"
# The model of the working directory comes first: hexsim writes with the one just built.
echo "the cat sat on the mat" >phrases.txt
"$root/usr/bin/hexsim" phrases.txt --max-seconds 60 >hexsim.out 2>&1 ||
    { cat hexsim.out; fail "the installed hexsim did not write the phrase with the new model"; }
grep -q "yes  the cat sat on the mat" hexsim.out || { cat hexsim.out; fail "hexsim output"; }
echo "installed programs ran: $(head -n 1 hexmodel.out)"
