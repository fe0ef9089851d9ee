#!/usr/bin/env bash
# Installs what is missing, builds and starts the planner.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target Trellane
# The schedule grid control: built and registered in the user's store, so
# the store names this checkout's library.
if ! { cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target QDScheduleCtrl2 regserver >/dev/null &&
       build/regserver "$PWD/build/libQDScheduleCtrl2.so" >/dev/null; }; then
  echo "run.sh: registering build/libQDScheduleCtrl2.so failed; starting the planner without it" >&2
fi
exec build/Trellane "$@"
