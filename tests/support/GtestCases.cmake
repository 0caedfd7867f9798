# r9_gtest_cases(<test program> <out>): the program's cases as Fixture.Case names, in its own order, read from
# its listing (--gtest_list_tests). Shared by the scripts that run a program's cases at test time.
function(r9_gtest_cases program out)
    execute_process(COMMAND ${program} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
        message(FATAL_ERROR "${program} --gtest_list_tests failed: ${listed}")
    endif()
    # A printed parameter ("  # GetParam() = ...") may hold any character. In a CMake list a `;` parts
    # elements, a `\` escapes the next character and an unbalanced `[` or `]` joins every element up to its
    # match, so these four are taken out before the listing is cut into lines: a line's name has none.
    foreach(character "\\" "[" "]" ";")
        string(REPLACE "${character}" "" listing "${listing}")
    endforeach()
    string(REPLACE "\n" ";" lines "${listing}")
    set(cases "")
    set(fixture "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z0-9_/]+)\\.(  # .*)?$")
            set(fixture ${CMAKE_MATCH_1})
        elseif(line MATCHES "^  ([A-Za-z0-9_/]+)(  # .*)?$")
            list(APPEND cases "${fixture}.${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out} ${cases} PARENT_SCOPE)
endfunction()
