# Helpers shared by the subsystem folders.

# kestrune_add_core(<name> SOURCES ... LIBS ...): a static non-widget library
# that becomes part of kestrune_core.
function(kestrune_add_core name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui ${A_LIBS})
    target_link_libraries(kestrune_core INTERFACE ${name})
endfunction()

# kestrune_add_gui(<name> SOURCES ... LIBS ...): a static library of windows
# that becomes part of kestrune_gui.
function(kestrune_add_gui name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Qt6::Widgets ${A_LIBS})
    target_link_libraries(kestrune_gui INTERFACE ${name})
endfunction()

# kestrune_add_test(<name> SOURCES ... LIBS ...): a GoogleTest program run by CTest.
# Each test runs with its own KESTRUNE_HOME and the offscreen / disk-audio drivers.
function(kestrune_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${A_LIBS})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=disk;KESTRUNE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/lsan.supp:print_suppressions=0;TSAN_OPTIONS=halt_on_error=1:die_after_fork=0:suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/tsan.supp")
endfunction()

# kestrune_add_fuzz(<name> SOURCES ... LIBS ... [SEEDS dir]): a target defining
# LLVMFuzzerTestOneInput. With clang and KESTRUNE_FUZZ it is a libFuzzer
# program; otherwise it links our bounded random-mutation driver and CTest runs
# it briefly (under the sanitizers in the test build).
function(kestrune_add_fuzz name)
    cmake_parse_arguments(A "" "SEEDS" "SOURCES;LIBS" ${ARGN})
    if(KESTRUNE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_executable(${name} ${A_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        # The seed corpus, for scripts/fuzz.sh (which runs and replays it).
        set_property(GLOBAL APPEND PROPERTY KESTRUNE_FUZZ_TARGETS
            "${name}|$<TARGET_FILE:${name}>|${A_SEEDS}")
    else()
        add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/standalone_driver.cpp)
        if(KESTRUNE_TESTS)
            add_test(NAME ${name} COMMAND ${name} -runs=20000 ${A_SEEDS})
            set_tests_properties(${name} PROPERTIES TIMEOUT 300
                ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        endif()
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()
