# libFuzzer targets (clang, with -fsanitize=fuzzer-no-link on everything
# else of the build so that the fuzzer sees the coverage of our code).

foreach (cible IN ITEMS message etat trame reglages)
    if (cible STREQUAL "message")
        set (source tests/fuzz/FuzzMessage.cpp)
    elseif (cible STREQUAL "etat")
        set (source tests/fuzz/FuzzEtat.cpp)
    elseif (cible STREQUAL "reglages")
        set (source tests/fuzz/FuzzReglages.cpp)
    else()
        set (source tests/fuzz/FuzzTrame.cpp)
    endif()

    add_executable (orvanel_fuzz_${cible} ${source})
    target_link_libraries (orvanel_fuzz_${cible} PRIVATE orvanel_application orvanel_avertissements)
    target_link_options (orvanel_fuzz_${cible} PRIVATE -fsanitize=fuzzer)
endforeach()
