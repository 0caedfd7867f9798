# Read by ctest as it starts, before the tests' shares are given. ./scripts/test runs ctest with one core more than
# there are as its parallel level, counted in quarters, and R9_CORES_IN_QUARTERS set: a test then takes the
# quarters it was given (a whole core is four, a test declared waiting one), so that a core a waiting test leaves
# idle is taken by the next test. A plain `ctest -j N` counts a test by its whole cores, every test alike but the
# ones that take two.
function(r9_share_cores test quarters)
    if(DEFINED ENV{R9_CORES_IN_QUARTERS})
        set(processors ${quarters})
    else()
        math(EXPR processors "(${quarters} + 3) / 4")
    endif()
    set_tests_properties("${test}" PROPERTIES PROCESSORS ${processors})
endfunction()
