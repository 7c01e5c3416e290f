# Settings every target of the project carries.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

option(VORANTIS_WERROR "Treat compiler warnings as errors (scripts/build always does)" OFF)
option(VORANTIS_CHECK_THREADS
    "Stop the program when two threads use the persistence module at once (Debug builds and the test run's build do)"
    OFF)

add_library(vorantis_settings INTERFACE)
target_compile_options(vorantis_settings INTERFACE -Wall -Wextra)
if(VORANTIS_WERROR)
    target_compile_options(vorantis_settings INTERFACE -Werror)
endif()
target_compile_definitions(vorantis_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    $<$<OR:$<BOOL:${VORANTIS_CHECK_THREADS}>,$<CONFIG:Debug>>:VORANTIS_CHECK_THREADS>)

# Address and undefined-behaviour sanitizers (clang, so that float-to-int overflow is caught too),
# for scripts/test-sanitizers and scripts/fuzz; a fuzzing build also instruments every target for
# libFuzzer's coverage.
option(VORANTIS_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)
if(VORANTIS_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(vorantis_settings INTERFACE ${sanitizers})
    target_link_options(vorantis_settings INTERFACE ${sanitizers})
endif()
if(VORANTIS_FUZZ)
    target_compile_options(vorantis_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()
