# r9_gtest_cases(<python> <test program> <folder> <environment> <out>): the program's cases as Fixture.Case names,
# in its own order, as the program lists them started in <folder> with the settings <environment> (NAME=value...,
# as a test's ENVIRONMENT) laid over this one: the one reading of a listing (gtest_listing.py), shared by the
# scripts that run or check a program's cases. A name holds letters, digits, _ and /, none of a CMake list's own
# characters.
function(r9_gtest_cases python program folder environment out)
    execute_process(COMMAND ${python} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gtest_listing.py ${program} ${environment}
                    WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE listing ERROR_VARIABLE fault RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
        message(FATAL_ERROR "the listing of ${program} failed: ${listed}\n${fault}")
    endif()
    string(STRIP "${listing}" listing)
    string(REPLACE "\n" ";" cases "${listing}")
    set(${out} ${cases} PARENT_SCOPE)
endfunction()
