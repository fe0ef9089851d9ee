#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/oracle-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Paths relative to the checkout, so a fresh clone reuses the compiler cache.
export CCACHE_BASEDIR="$PWD"
# No debug information: the tests never read it and it doubles the build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLANE_DEBUG_INFO=OFF >/dev/null
cmake --build build -j "$jobs"
# The screenshot tests run too; their pictures land in build/shots.
export TRELLANE_SHOTS="$PWD/build/shots"
mkdir -p "$TRELLANE_SHOTS"
cd build
status=0
ctest --output-on-failure -j "$jobs" 2>&1 | tee ctest-output.txt || status=$?
# Every test must run here: a skipped test is a failure unless it says why
# it cannot run anywhere.
../scripts/check-skips.py ctest-output.txt Testing/Temporary/LastTest.log || status=1
exit $status
