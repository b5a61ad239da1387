# Settings every target of ours shares: language level, warnings as errors, Qt safety defines.
add_library(zelvo_options INTERFACE)
target_compile_features(zelvo_options INTERFACE cxx_std_20)
target_compile_options(zelvo_options INTERFACE -Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations -Wno-missing-field-initializers)
target_compile_definitions(zelvo_options INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_FOREACH)
# Memory errors, leaks and undefined behaviour end the program with a report; nothing is let through
# with a warning. float-cast-overflow is undefined behaviour too, but not part of "undefined" in gcc.
if(ZELVO_SANITIZE)
    set(ZELVO_SANITIZERS -fsanitize=address,undefined,float-cast-overflow)
    target_compile_options(zelvo_options INTERFACE ${ZELVO_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(zelvo_options INTERFACE ${ZELVO_SANITIZERS})
endif()
if(ZELVO_FUZZ)
    # Coverage for libFuzzer in every unit of ours; the fuzz programs add libFuzzer's main.
    target_compile_options(zelvo_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(zelvo_options INTERFACE -fsanitize=address,undefined)
endif()
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
