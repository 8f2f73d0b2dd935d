#!/usr/bin/env bash
# The rooms of src/ and who may include whom: the lower floors never include the interface,
# the study or the program; the interface knows neither the study nor the program; the study
# does not know the program. Prints every include that breaks the rule and fails on any.
set -u
src=${1:?usage: floors.sh SRC_DIR}
status=0

forbid() { # forbid FOLDER ROOM...: FOLDER's files include none of the ROOMs
    local folder=$1
    shift
    local rooms
    rooms=$(IFS='|'; echo "$*")
    local hits
    hits=$(grep -rnE "#include \"($rooms)/" "$src/$folder" 2>/dev/null)
    if [ -n "$hits" ]; then
        echo "$folder/ must not include $(printf "%s/ " "$@"| sed "s/ $//"):"
        echo "$hits" | sed "s#^$src/#    #"
        status=1
    fi
}

for lower in base lattice motion path lmodel granular tracker platform speech; do
    forbid "$lower" interface study program
done
forbid base lattice motion path lmodel granular tracker platform speech
forbid interface study program
forbid study program
exit $status
