# The libFuzzer harnesses (tests/fuzz/) need clang; the game builds with the default compiler. So the
# main build configures a second tree, build/<preset>/fuzz, with clang and CATJAR_FUZZ=ON (the engine
# layer, the game's readers and the harnesses, all under address and undefined-behaviour
# sanitizers), and ctest runs each harness for a short fixed number of inputs over its seed corpus.
# Without a clang that links -fsanitize=fuzzer the harnesses are skipped, said once at configure.
set(CATJAR_FUZZ_HARNESSES json data_skins data_spawn data_physics data_backgrounds data_remote_variables
    remote_config sandbox_override options replay save_board)
set(CATJAR_FUZZ_RUNS 1000 CACHE STRING "Inputs each fuzz harness runs in ctest (beyond its seeds)")
# As many jobs as the machine has cores: the tree is a single step of the main build, so a small
# fixed number leaves a large machine idle for minutes while it compiles.
cmake_host_system_information(RESULT catjar_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(CATJAR_FUZZ_JOBS ${catjar_cores} CACHE STRING "Parallel compile jobs of the clang fuzz tree")
# The short runs of ./test need no optimiser, and without it the instrumented tree compiles in half
# the time; long runs (tools/fuzz.sh NAME SECONDS) go two to three times faster with -O2.
set(CATJAR_FUZZ_OPT "-O0" CACHE STRING "Optimisation of the clang fuzz tree (-O2 for long fuzz runs)")

function(catjar_add_fuzzers)
    find_program(CATJAR_CLANGXX NAMES clang++ clang++-19 clang++-16 clang++-15 clang++-14)
    find_program(CATJAR_CLANG NAMES clang clang-19 clang-16 clang-15 clang-14)
    set(works FALSE)
    if(CATJAR_CLANGXX AND CATJAR_CLANG)
        set(probe ${CMAKE_BINARY_DIR}/fuzz-probe.cpp)
        file(WRITE ${probe} "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
        execute_process(COMMAND ${CATJAR_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}
                                -o ${CMAKE_BINARY_DIR}/fuzz-probe
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(NOT failed)
            set(works TRUE)
        endif()
    endif()
    if(NOT works)
        message(STATUS "No clang with libFuzzer (install clang and libclang-rt-<version>-dev): the fuzz harnesses are skipped")
        return()
    endif()

    include(ExternalProject)
    set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
    set(args -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${CATJAR_FUZZ_OPT} -gline-tables-only -DNDEBUG"
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=${CATJAR_FUZZ_OPT} -gline-tables-only -DNDEBUG" -DCATJAR_FUZZ=ON
             -DCATJAR_TESTS=OFF -DCATJAR_BENCH=OFF
             -DCMAKE_C_COMPILER=${CATJAR_CLANG} -DCMAKE_CXX_COMPILER=${CATJAR_CLANGXX})
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        list(APPEND args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
                         -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    ExternalProject_Add(catjar_fuzz
        SOURCE_DIR ${CMAKE_SOURCE_DIR}
        BINARY_DIR ${fuzz_dir}
        CMAKE_ARGS ${args}
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${fuzz_dir} -j ${CATJAR_FUZZ_JOBS}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
    foreach(name ${CATJAR_FUZZ_HARNESSES})
        add_test(NAME fuzz_${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/tools/fuzz.sh --bin-dir ${fuzz_dir}/tests/fuzz
                         --runs ${CATJAR_FUZZ_RUNS} ${name})
        set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 300)
    endforeach()
endfunction()
