# GoogleTest suites, registered with CTest.
#
# orvanel_tests links the code directly; orvanel_tests_hote loads the built
# plug-in files the way a host does, so it exists only with the plug-in.

enable_testing()

add_library (orvanel_support_tests STATIC tests/support/main.cpp)
target_include_directories (orvanel_support_tests PUBLIC tests)
target_link_libraries (orvanel_support_tests PUBLIC orvanel_reference GTest::gtest PRIVATE orvanel_avertissements)

# The suites where several threads meet: also built under ThreadSanitizer.
add_executable (orvanel_tests_fils
    tests/AutoTest.cpp)
target_link_libraries (orvanel_tests_fils PRIVATE orvanel_application orvanel_support_tests orvanel_avertissements)
gtest_discover_tests (orvanel_tests_fils DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fils)

if (ORVANEL_SEULEMENT_FILS)
    return()
endif()

add_executable (orvanel_tests
    tests/support/CompteurAllocations.cpp
    tests/support/Processus.cpp
    tests/ArbreTest.cpp
    tests/MesureTest.cpp
    tests/ReglesTest.cpp
    tests/MoteurTest.cpp
    tests/ParametresTest.cpp
    tests/ProcesseurTest.cpp
    tests/EtatTest.cpp)
target_link_libraries (orvanel_tests PRIVATE orvanel_application orvanel_support_tests orvanel_avertissements)
gtest_discover_tests (orvanel_tests DISCOVERY_TIMEOUT 60)

if (ORVANEL_OUTILS)
    target_sources (orvanel_tests PRIVATE tests/OutilTest.cpp)
    target_compile_definitions (orvanel_tests PRIVATE ORVANEL_OUTIL="$<TARGET_FILE:orvanel>")
    add_dependencies (orvanel_tests orvanel)
endif()

if (ORVANEL_PLUGIN)
    add_executable (orvanel_tests_hote tests/HoteTest.cpp)
    target_link_libraries (orvanel_tests_hote PRIVATE orvanel_application orvanel_support_tests orvanel_avertissements)
    add_dependencies (orvanel_tests_hote Orvanel_VST3 Orvanel_LV2)
    target_compile_definitions (orvanel_tests_hote PRIVATE
        ORVANEL_VST3="$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        ORVANEL_LV2="$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
    gtest_discover_tests (orvanel_tests_hote DISCOVERY_TIMEOUT 60)
endif()
