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

# kestrune_add_x_test(<name> SOURCES ... LIBS ...): a GoogleTest program that
# needs a real X server: CTest runs it inside xvfb-run with Qt's xcb platform.
# Without xvfb-run it is not built.
function(kestrune_add_x_test name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    find_program(XVFB_RUN xvfb-run)
    if(NOT XVFB_RUN)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Qt6::Test ${A_LIBS})
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/lsan.supp:print_suppressions=0")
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

# Heavy libraries the program needs only once it plays, rips, burns or shows
# a video are loaded on first use, not at start-up: each is linked through a
# generated stand-in (lazy_library.py) whose first call loads it. A library
# that drags in dozens of others (FFmpeg, FluidSynth, SDL) then costs neither
# start-up time nor memory until it is used. x86-64 ELF only; elsewhere, or
# with -DKESTRUNE_LAZY_LIBS=OFF, they are linked as usual.
option(KESTRUNE_LAZY_LIBS "Load heavy libraries on first use" ON)
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(KESTRUNE_LAZY_LIBS OFF)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(KESTRUNE_LAZY_LIBS)
    enable_language(ASM)
    add_library(kestrune_lazy_bind STATIC ${PROJECT_SOURCE_DIR}/src/app/lazy_bind.cpp)
    set_target_properties(kestrune_lazy_bind PROPERTIES AUTOMOC OFF)
    target_link_libraries(kestrune_lazy_bind PUBLIC ${CMAKE_DL_LIBS})
endif()

# kestrune_lazy_target(<prefix> [LINK_ONLY] [EAGER <name>...]) makes the
# target Lazy::<prefix>, to link in place of PkgConfig::<prefix> (of a
# pkg_check_modules(<prefix> ...) in this folder): the same headers and flags,
# with each library loaded on first use, except those named after EAGER (as
# "libopenmpt": C++ libraries whose exceptions the program catches, which a
# stand-in cannot provide). LINK_ONLY: the libraries alone, no headers or flags.
function(kestrune_lazy_target prefix)
    cmake_parse_arguments(A "LINK_ONLY" "" "EAGER" ${ARGN})
    add_library(Lazy::${prefix} INTERFACE IMPORTED)
    if(TARGET PkgConfig::${prefix} AND NOT A_LINK_ONLY)
        foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_OPTIONS)
            get_target_property(value PkgConfig::${prefix} ${property})
            if(value)
                set_property(TARGET Lazy::${prefix} PROPERTY ${property} ${value})
            endif()
        endforeach()
    endif()
    set(links)
    foreach(lib ${${prefix}_LINK_LIBRARIES})
        get_filename_component(base ${lib} NAME_WE)
        # A linker script (libm.so) is linked as it is.
        file(READ ${lib} magic LIMIT 4 HEX)
        if(NOT KESTRUNE_LAZY_LIBS OR base IN_LIST A_EAGER OR NOT magic STREQUAL "7f454c46")
            list(APPEND links ${lib})
            continue()
        endif()
        string(MAKE_C_IDENTIFIER ${base} id)
        set(stub kestrune_lazy_${id})
        if(NOT TARGET ${stub})
            set(out ${CMAKE_BINARY_DIR}/lazy/${id}.S)
            add_custom_command(OUTPUT ${out}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lazy
                COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/lazy_library.py
                        ${lib} ${stub} ${out}
                DEPENDS ${PROJECT_SOURCE_DIR}/cmake/lazy_library.py ${lib}
                COMMENT "Lazy stand-in for ${base}")
            add_library(${stub} STATIC ${out})
            set_target_properties(${stub} PROPERTIES AUTOMOC OFF)
            target_link_libraries(${stub} PUBLIC kestrune_lazy_bind)
        endif()
        list(APPEND links ${stub})
    endforeach()
    set_property(TARGET Lazy::${prefix} PROPERTY INTERFACE_LINK_LIBRARIES ${links})
endfunction()
