#!/bin/sh
# Runs one test of a test binary from a copy of it in a folder whose path is
# over 300 bytes long, as a program installed there runs; the copy and its
# folders go afterwards. Usage: from_long_folder.sh BINARY TEST
set -u
top=$(mktemp -d /tmp/vst-longinstall-XXXXXX) || exit 1
trap 'rm -rf "$top"' EXIT
part=$(printf '%0150d' 0 | tr 0 l)
dir="$top/$part/$part/bin"
mkdir -p "$dir" && cp "$1" "$dir/vistrel" || exit 1
out=$("$dir/vistrel" --gtest_filter="$2" 2>&1)
rc=$?
printf '%s\n' "$out"
[ $rc -eq 0 ] && printf '%s\n' "$out" | grep -q '^\[  PASSED  \] 1 test'
