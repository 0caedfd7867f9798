# The second pass of a test program under the Russian locale, without the cases its suite names as ones the
# locale cannot change: cmake -DPROGRAM=<test program> -DSKIP=<Fixture.Case:...> -DPYTHON=<interpreter>
# -DRUNNER=<run-cases.py> -DBOUND=<s> -P LocalePass.cmake
# A name that matches no case of the program fails the pass before it runs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/GtestCases.cmake)
# Listed in this pass's own environment, in which its cases run.
r9_gtest_cases(${PYTHON} ${PROGRAM} ${CMAKE_CURRENT_BINARY_DIR} "" cases)
string(REPLACE ":" ";" skipped "${SKIP}")
foreach(name IN LISTS skipped)
    # A pattern's * stands for any text, as in gtest's filter. A case's name holds letters, digits, _, / and
    # the point between fixture and case, which alone needs escaping in a regular expression.
    string(REPLACE "." "\\." pattern "${name}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    set(matched FALSE)
    foreach(case IN LISTS cases)
        if(case MATCHES "^${pattern}$")
            set(matched TRUE)
            break()
        endif()
    endforeach()
    if(NOT matched)
        message(FATAL_ERROR "LOCALE_SKIP names ${name}, which matches no case of ${PROGRAM}")
    endif()
endforeach()
# Through the case runner, as the first pass: each case's fate told, a crash's neighbours run again, a hang
# told with its stacks.
execute_process(COMMAND ${PYTHON} ${RUNNER} ${BOUND} ${PROGRAM} --gtest_filter=-${SKIP} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} under the Russian locale: ${result}")
endif()
