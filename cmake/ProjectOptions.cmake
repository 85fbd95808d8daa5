# Compiler settings shared by every target of the project.
option(QUARVO_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
option(QUARVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUARVO_FUZZ "Build the libFuzzer targets (clang only; implies the sanitizers)" OFF)
option(QUARVO_TSAN "Build with ThreadSanitizer (not together with the other sanitizers)" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(QUARVO_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()
# Image arithmetic must give the same bytes on every machine: no fast-math and no
# contraction of a * b + c into a fused multiply-add.
add_compile_options(-fno-fast-math -ffp-contract=off)

if(QUARVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUARVO_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
    # Every library carries libFuzzer's coverage instrumentation, so that a fuzz target
    # steers by the code it links; the sanitizers check what it runs.
    set(QUARVO_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QUARVO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_C_COMPILER_ID STREQUAL "Clang")
        # A C program that loads the C++ libraries needs clang's C++ sanitizer runtime, and
        # the C++ library that runtime uses.
        add_link_options("$<$<LINK_LANGUAGE:C>:-fsanitize-link-c++-runtime;-lstdc++>")
    endif()
endif()

if(QUARVO_TSAN)
    if(QUARVO_SANITIZE)
        message(FATAL_ERROR "QUARVO_TSAN cannot be combined with QUARVO_SANITIZE or QUARVO_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Shared libraries are linked with every symbol resolved, except under clang's sanitizers,
# whose runtime only the executable carries.
if(QUARVO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(QUARVO_NO_UNDEFINED "")
else()
    set(QUARVO_NO_UNDEFINED -Wl,--no-undefined)
endif()

# Everything that runs lands in one program folder: the executable, the libraries and
# the data folders beside it.
set(QUARVO_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QUARVO_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${QUARVO_BIN_DIR})
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# A COM server library: exports exactly the four entry points.
function(quarvo_com_server target)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/com_server.map ${QUARVO_NO_UNDEFINED})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/com_server.map)
endfunction()

# A test executable run by ctest. Its entry point (tests/support/test_main.cpp) gives each
# process a private registry, the offscreen Qt platform and the folders it may need.
function(quarvo_add_test target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE quarvo_test_main GTest::gtest GTest::gmock)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()

# A fuzz target: `source` defines LLVMFuzzerTestOneInput. Its committed corpus folder always
# runs as an ordinary test (`<name>_corpus`); with QUARVO_FUZZ=ON a libFuzzer binary
# `<name>_fuzzer` is built as well (scripts/fuzz.sh runs it). LIBRARIES, INCLUDES,
# DEFINITIONS and DEPENDS apply to both.
function(quarvo_add_fuzz_target name source corpus)
    cmake_parse_arguments(PARSE_ARGV 3 FUZZ "" "" "LIBRARIES;INCLUDES;DEFINITIONS;DEPENDS")
    set(targets ${name}_corpus)
    add_executable(${name}_corpus ${source} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_corpus_main.cpp)
    add_test(NAME ${name}_corpus COMMAND ${name}_corpus ${corpus})
    set_tests_properties(${name}_corpus PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUARVO_BIN_DIR=${QUARVO_BIN_DIR}")
    if(QUARVO_FUZZ)
        add_executable(${name}_fuzzer ${source})
        target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
        list(APPEND targets ${name}_fuzzer)
    endif()
    foreach(target IN LISTS targets)
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        target_link_libraries(${target} PRIVATE ${FUZZ_LIBRARIES})
        target_include_directories(${target} PRIVATE ${FUZZ_INCLUDES})
        target_compile_definitions(${target} PRIVATE ${FUZZ_DEFINITIONS})
        if(FUZZ_DEPENDS)
            add_dependencies(${target} ${FUZZ_DEPENDS})
        endif()
    endforeach()
endfunction()
