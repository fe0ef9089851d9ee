#!/bin/sh
# Runs the Jet reader's replay program under valgrind's memcheck: a read of
# memory the file never filled is a verdict left to chance, which the
# address sanitizer of the fuzz runs cannot see. Any error fails the run;
# 77 (skipped) where valgrind is not installed.
command -v valgrind >/dev/null 2>&1 || { echo "valgrind is not installed"; exit 77; }
exec valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=30 \
  --suppressions="$(dirname "$0")/jet_memcheck.supp" "$@"
