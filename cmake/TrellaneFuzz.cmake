# Fuzz targets for the parsers of outside data. One source file per parser
# in tests/fuzz/ defines the libFuzzer entry point LLVMFuzzerTestOneInput;
# its seeds and every crash found (minimised) live in
# tests/fixtures/<name>-fuzz/.
#
# trellane_fuzz_target(<name> <source> [MAX_LEN <bytes>] LINKS <libraries>...)
# makes
#   fuzz_<name>_replay  an ordinary ctest test that feeds every file of the
#                       fixture folder through the entry point (always built);
#   fuzz_<name>         the libFuzzer binary, and the target fuzz-<name> that
#                       runs it for 10 minutes from the seeds (only with
#                       -DTRELLANE_FUZZ=ON and clang). MAX_LEN raises the
#                       input length the fuzzer tries beyond what the seeds
#                       suggest, for formats whose units are long.
function(trellane_fuzz_target name source)
  cmake_parse_arguments(ARG "" "MAX_LEN" "LINKS" ${ARGN})
  set(_seeds ${CMAKE_SOURCE_DIR}/tests/fixtures/${name}-fuzz)

  add_executable(fuzz_${name}_replay ${source} ${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzReplayMain.cpp)
  target_include_directories(fuzz_${name}_replay PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_LINKS})
  add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${_seeds})

  if(TRELLANE_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LINKS})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    set(_max_len)
    if(ARG_MAX_LEN)
      set(_max_len -max_len=${ARG_MAX_LEN})
    endif()
    set(_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    add_custom_target(fuzz-${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_corpus}
      COMMAND ${CMAKE_COMMAND} -E env UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
              $<TARGET_FILE:fuzz_${name}> -max_total_time=600 -malloc_limit_mb=256 ${_max_len}
              -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-${name}- ${_corpus} ${_seeds}
      DEPENDS fuzz_${name}
      USES_TERMINAL)
  endif()
endfunction()
