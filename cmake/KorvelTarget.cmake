# What every target of the project gets, in one place: the warnings (errors with KORVEL_WERROR),
# its include folders, and for the program's own libraries clang-tidy while building (with
# KORVEL_CLANG_TIDY).
#
#   korvel_target(<target> [TIDY] [PUBLIC_INCLUDES <dir>...] [PRIVATE_INCLUDES <dir>...])
#
# TIDY marks a target whose sources clang-tidy checks; the tests, benchmarks, fuzz targets and
# the programs' mains are not linted.

set(KORVEL_WARNINGS -Wall -Wextra -Wpedantic)
if(KORVEL_WERROR)
    list(APPEND KORVEL_WARNINGS -Werror)
endif()

if(KORVEL_CLANG_TIDY)
    find_program(KORVEL_CLANG_TIDY_EXE NAMES clang-tidy clang-tidy-14 REQUIRED)
    # Code that moc generates into the build folder is not ours to lint.
    file(WRITE ${CMAKE_BINARY_DIR}/.clang-tidy "Checks: '-*,bugprone-argument-comment'\nWarningsAsErrors: ''\n")
endif()

function(korvel_target name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "TIDY" "" "PUBLIC_INCLUDES;PRIVATE_INCLUDES")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvel_target(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    target_compile_options(${name} PRIVATE ${KORVEL_WARNINGS})
    if(arg_PUBLIC_INCLUDES)
        target_include_directories(${name} PUBLIC ${arg_PUBLIC_INCLUDES})
    endif()
    if(arg_PRIVATE_INCLUDES)
        target_include_directories(${name} PRIVATE ${arg_PRIVATE_INCLUDES})
    endif()
    if(arg_TIDY AND KORVEL_CLANG_TIDY)
        set_target_properties(${name} PROPERTIES CXX_CLANG_TIDY "${KORVEL_CLANG_TIDY_EXE}")
    endif()
endfunction()
