#pragma once
// The version every deliverable carries in its file, in place of a version
// resource: the bytes "QDVERSIONINFO", NUL, "FileVersion=2, 3, 0, 0", NUL.
// The updater reads it from the file without running it. TRELLANE_FILE_VERSION
// comes from the project version ("2, 3, 0, 0" for 2.3.0.0).
//
// One line per deliverable, at namespace scope in one of its sources:
//   TRELLANE_VERSION_MARKER();
#ifndef TRELLANE_FILE_VERSION
#error "TRELLANE_FILE_VERSION must be defined by the build"
#endif

#define TRELLANE_VERSION_MARKER()                                                                  \
    extern "C" __attribute__((used, visibility("hidden"))) const char trellaneVersionMarker[] =                         \
        "QDVERSIONINFO\0FileVersion=" TRELLANE_FILE_VERSION
