#!/usr/bin/env bash
# export_list.sh NM LIST OPTIONS MODULE_ARCHIVE... -- PROGRAM_ARCHIVE...
# The program's symbols that the windows module's code leaves to the program:
# LIST, a dynamic list that exports them from the program, and OPTIONS, the
# linker options that export them and make the program's link fail when one
# is missing, rather than the module's load.
set -euo pipefail
nm=$1 list=$2 options=$3
shift 3
module=()
while [ "$1" != -- ]; do
    module+=("$1")
    shift
done
shift
program=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
symbols() {
    "$nm" --format=just-symbols "$@" | { grep -v -e ':$' -e '^$' || true; } | LC_ALL=C sort -u
}
symbols --undefined-only "${module[@]}" >"$work/wanted"
symbols --defined-only "${module[@]}" >"$work/inside"
symbols --defined-only --extern-only "${program[@]}" >"$work/program"
LC_ALL=C comm -23 "$work/wanted" "$work/inside" | LC_ALL=C comm -12 - "$work/program" >"$work/exports"
{
    echo '{'
    sed 's/.*/  &;/' "$work/exports"
    echo '};'
} >"$list.new"
{
    echo "--dynamic-list=\"$list\""
    sed 's/^/--require-defined=/' "$work/exports"
} >"$options.new"
mv "$list.new" "$list"
mv "$options.new" "$options"
