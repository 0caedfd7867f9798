# The first pass of a test program, read by ctest when it starts (the suite's include file sets the R9_CASES_
# variables and includes this). Each test starts the program for a run of at most R9_CASES_PER_RUN cases of one
# fixture: a sanitized program takes about half a second of the machine to start, which per case made up a
# large part of the whole suite's time, while a fixture's cases are built to run one after the other (the
# Russian-locale pass runs them all in one program). A run of one case keeps the case's own name.
# The runs go through run-cases.py, which tells each case's fate by name: a case that crashes does not hide
# the cases after it (they run again in a new process), and a case silent for R9_CASES_BOUND seconds is a
# hang, told with every thread's stack. A program whose listing names no case is a failing test of its own.
# Each run takes its share of the cores (CoreShares.cmake): a core, a quarter where its suite is declared waiting.
# The tests are written to a file beside the program and made anew when the program or the suite changed.
include(${CMAKE_CURRENT_LIST_DIR}/GtestCases.cmake)
# Each runs file includes it itself, so that it is read whole wherever it is read.
set(R9_CORE_SHARES ${CMAKE_CURRENT_LIST_DIR}/CoreShares.cmake)

# The runs' environment. The program is listed in it as well, in the runs' folder: a case that exists only
# there is selected.
set(R9_CASES_ENVIRONMENT LC_ALL=C.UTF-8)

function(r9_case_runs_file program suite dir per_run cost bound cores file)
    r9_gtest_cases(${R9_CASES_PYTHON} ${program} ${dir} "${R9_CASES_ENVIRONMENT}" cases)
    # The cases of each fixture, in the program's order.
    set(fixtures "")
    foreach(case IN LISTS cases)
        string(REGEX REPLACE "\\.[^.]*$" "" fixture "${case}")
        string(MAKE_C_IDENTIFIER "${fixture}" key)
        if(NOT DEFINED cases_${key})
            list(APPEND fixtures "${fixture}")
        endif()
        list(APPEND cases_${key} "${case}")
    endforeach()
    set(text "include([==[${R9_CORE_SHARES}]==])\n")
    if(NOT cases)
        string(APPEND text "add_test([==[${suite}_NO_CASES]==] [==[${suite}_NO_CASES]==])\n")
    endif()
    foreach(fixture IN LISTS fixtures)
        string(MAKE_C_IDENTIFIER "${fixture}" key)
        list(LENGTH cases_${key} count)
        math(EXPR runs "(${count} + ${per_run} - 1) / ${per_run}")
        foreach(run RANGE 1 ${runs})
            math(EXPR first "(${run} - 1) * ${per_run}")
            list(SUBLIST cases_${key} ${first} ${per_run} chunk)
            list(LENGTH chunk size)
            math(EXPR chunk_cost "${cost} * ${size}")
            if(size EQUAL 1)
                set(name "${chunk}")
            else()
                set(name "${suite}:${fixture}.*")
                if(runs GREATER 1)
                    string(APPEND name "[${run}/${runs}]")
                endif()
            endif()
            # ctest's own limit stops a runner that its bound on each case could not: every case hung, the
            # stacks' print and a margin. Each run waits for the check that every listed case is selected
            # once (r9_case_selection, tests/CMakeLists.txt), which so runs first; its failure holds none back.
            math(EXPR timeout "${bound} * (${size} + 1) + 180")
            list(JOIN chunk ":" filter)
            string(APPEND text "add_test([==[${name}]==] [==[${R9_CASES_PYTHON}]==] [==[${R9_CASES_RUNNER}]==] ${bound} "
                "[==[${program}]==] [==[--gtest_filter=${filter}]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${dir}]==] SKIP_RETURN_CODE 77 "
                "DEPENDS r9_case_selection TIMEOUT ${timeout} ENVIRONMENT [==[${R9_CASES_ENVIRONMENT}]==] COST ${chunk_cost})\n"
                "r9_share_cores([==[${name}]==] ${cores})\n")
        endforeach()
    endforeach()
    file(WRITE "${file}" "${text}")
endfunction()

if(EXISTS "${R9_CASES_PROGRAM}")
    set(runs_file "${R9_CASES_DIR}/${R9_CASES_SUITE}_case_runs.cmake")
    if(NOT EXISTS "${runs_file}" OR NOT "${runs_file}" IS_NEWER_THAN "${R9_CASES_PROGRAM}"
       OR NOT "${runs_file}" IS_NEWER_THAN "${R9_CASES_INCLUDE}"
       OR NOT "${runs_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
       OR NOT "${runs_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_DIR}/GtestCases.cmake"
       OR NOT "${runs_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_DIR}/gtest_listing.py")
        r9_case_runs_file("${R9_CASES_PROGRAM}" ${R9_CASES_SUITE} "${R9_CASES_DIR}" ${R9_CASES_PER_RUN}
                          ${R9_CASES_COST} ${R9_CASES_BOUND} "${R9_CASES_CORES}" "${runs_file}")
    endif()
    include("${runs_file}")
else()
    add_test(${R9_CASES_SUITE}_NOT_BUILT ${R9_CASES_SUITE}_NOT_BUILT)
endif()
