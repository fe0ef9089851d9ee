#!/usr/bin/env bash
# Installs what is missing, builds and starts the planner. Arguments go to the
# planner (-D, -I, -T). CMake settings go in TRELLANE_CMAKE_ARGS, e.g.
#   TRELLANE_CMAKE_ARGS="-DTRELLANE_HOME_PAGE_URL=https://example.org" ./run.sh
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
export CCACHE_BASEDIR="$PWD"
# Configure a new build folder, or when settings are given; otherwise the
# build re-runs CMake by itself when a CMakeLists.txt has changed.
if [[ ! -f build/build.ninja || -n "${TRELLANE_CMAKE_ARGS:-}" ]]; then
  # shellcheck disable=SC2086 # the settings are split into words on purpose
  # Without debug information the first build takes half the time; give
  # TRELLANE_CMAKE_ARGS="-DTRELLANE_DEBUG_INFO=ON" to debug the planner.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLANE_DEBUG_INFO=OFF ${TRELLANE_CMAKE_ARGS:-}
fi
# The planner and everything it loads or starts: the print library, the
# relay library of mobile synchronisation and the updater.
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target Trellane QDPrint QDRelayClientLibrary Uplevant
# The schedule grid control: built and registered in the user's store, so
# the store names this checkout's library.
if ! { cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target QDScheduleCtrl2 regserver >/dev/null &&
       build/regserver "$PWD/build/libQDScheduleCtrl2.so" >/dev/null; }; then
  echo "run.sh: registering build/libQDScheduleCtrl2.so failed; starting the planner without it" >&2
fi
exec build/Trellane "$@"
