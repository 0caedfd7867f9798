# The second pass of a test program under the Russian locale, without the cases its suite names as ones the
# locale cannot change: cmake -DPROGRAM=<test program> -DSKIP=<Fixture.Case:...> -P LocalePass.cmake
# A name that is no case of the program fails the pass before it runs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/GtestCases.cmake)
r9_gtest_cases(${PROGRAM} cases)
string(REPLACE ":" ";" skipped "${SKIP}")
foreach(name IN LISTS skipped)
    if(NOT name IN_LIST cases)
        message(FATAL_ERROR "LOCALE_SKIP names ${name}, which is no case of ${PROGRAM}")
    endif()
endforeach()
execute_process(COMMAND ${PROGRAM} --gtest_filter=-${SKIP} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} under the Russian locale: ${result}")
endif()
