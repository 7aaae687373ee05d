#!/usr/bin/env bash
# Replays saved fuzz inputs: each pair of arguments is a replay program and the
# folder of inputs it reads. Fails, naming the program, when one of them fails
# (it names the input it was reading when it did).
set -uo pipefail
status=0
while [ $# -ge 2 ]; do
  if ! "$1" "$2"; then
    echo "fuzz.replay: $(basename "$1") failed on an input of $2" >&2
    status=1
  fi
  shift 2
done
exit $status
