# The plain scalar width engine written from the formulas: the oracle of the
# engine's tests and the baseline of its benchmark.
#
# The oracle must compute what its source says, in its order: no
# vectorisation may regroup its operations (GCC's SLP vectoriser once
# squared an output before rounding it to float). The flags are checked
# here, and a second copy built without any optimisation
# (orvanel_reference_litterale) is compared with it block by block in the
# tests.

include (CheckCXXCompilerFlag)

if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set (ORVANEL_SANS_VECTORISATION -fno-tree-vectorize -fno-tree-slp-vectorize)
else()
    set (ORVANEL_SANS_VECTORISATION -fno-vectorize -fno-slp-vectorize)
endif()

foreach (option IN LISTS ORVANEL_SANS_VECTORISATION)
    string (MAKE_C_IDENTIFIER "ORVANEL_ACCEPTE${option}" variable)
    check_cxx_compiler_flag ("${option}" ${variable})

    if (NOT ${variable})
        message (FATAL_ERROR "${CMAKE_CXX_COMPILER_ID} refuses ${option}: the reference engine could be vectorised")
    endif()
endforeach()

add_library (orvanel_reference STATIC tests/reference/MoteurReference.cpp)
target_include_directories (orvanel_reference PUBLIC tests)
target_compile_options (orvanel_reference PRIVATE ${ORVANEL_SANS_VECTORISATION})
target_link_libraries (orvanel_reference PUBLIC orvanel_signal PRIVATE orvanel_avertissements)

if (ORVANEL_TESTS)
    # The same source at -O0, its namespace renamed so that both copies link
    # into one program; reached only through ReferenceLitterale.
    add_library (orvanel_reference_litterale STATIC
        tests/reference/MoteurReference.cpp
        tests/reference/ReferenceLitterale.cpp)
    target_include_directories (orvanel_reference_litterale PUBLIC tests)
    target_compile_options (orvanel_reference_litterale PRIVATE -O0)
    target_compile_definitions (orvanel_reference_litterale PRIVATE essais=essais_litterale)
    target_link_libraries (orvanel_reference_litterale PUBLIC orvanel_signal PRIVATE orvanel_avertissements)
endif()
