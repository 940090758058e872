# libFuzzer targets for every reader of outside bytes (fuzz/), built only on request with clang:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTOLVANE_FUZZ=ON
# Everything is then compiled with AddressSanitizer, UndefinedBehaviorSanitizer and fuzzer
# coverage; scripts/fuzz builds and runs the targets, after building the plug-in's libsndfile and
# codec libraries from the same sources and patches with the same sanitizers and coverage for them
# (-DTOLVANE_SNDFILE_DIR and -DTOLVANE_CODECS_DIR, see CMakeLists.txt).
option(TOLVANE_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(TOLVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TOLVANE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()

    set(TOLVANE_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    # A report stops the fuzzer, so reports inside JUCE are left out when compiling (see the list).
    target_compile_options(tolvane_flags INTERFACE -fsanitize=fuzzer-no-link ${TOLVANE_FUZZ_SANITIZERS} -g
                           "-fsanitize-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/juce-ignorelist.txt")
    target_link_options(tolvane_flags INTERFACE ${TOLVANE_FUZZ_SANITIZERS})
    add_subdirectory(fuzz)
endif()
