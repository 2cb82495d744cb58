# GoogleTest suites, registered with CTest.
#
# orvanel_tests links the code directly; orvanel_tests_hote loads the built
# plug-in files the way a host does, so it exists only with the plug-in.

enable_testing()

# Every test fails by name after this many seconds, even under the
# sanitizers: a hung wait must not hold CI until its own limit.
set (ORVANEL_DELAI_ESSAI 300)

add_library (orvanel_support_tests INTERFACE)
target_include_directories (orvanel_support_tests INTERFACE tests)
target_link_libraries (orvanel_support_tests INTERFACE orvanel_reference GTest::gtest)

# Each test program gets its own main, with the first port of the link its
# plug-in instances use: the link tests' servers never meet the others.
# Two builds whose tests run at once on one machine need bases of their own.
set (ORVANEL_PORT_ESSAI 52310 CACHE STRING "First link port of the test programs; the link tests use it plus 100")
math (EXPR ORVANEL_PORT_ESSAI_LIEN "${ORVANEL_PORT_ESSAI} + 100")
function (orvanel_programme_de_tests cible port)
    target_sources (${cible} PRIVATE tests/support/main.cpp)
    target_compile_definitions (${cible} PRIVATE ORVANEL_PORT_ESSAI="${port}")
    target_link_libraries (${cible} PRIVATE orvanel_application orvanel_support_tests orvanel_avertissements)
endfunction()

# The suites where several threads meet: also built under ThreadSanitizer.
add_executable (orvanel_tests_fils
    tests/support/Editeur.cpp
    tests/support/PeripheriqueEssai.cpp
    tests/AutoTest.cpp
    tests/AutonomeFilsTest.cpp
    tests/FenetreFilsTest.cpp
    tests/ProgrammesFilsTest.cpp)
orvanel_programme_de_tests (orvanel_tests_fils ${ORVANEL_PORT_ESSAI})
target_compile_definitions (orvanel_tests_fils PRIVATE ORVANEL_CAPTURES="${CMAKE_BINARY_DIR}/screenshots")
gtest_discover_tests (orvanel_tests_fils DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fils TIMEOUT ${ORVANEL_DELAI_ESSAI})

# The link's tests run real servers on their ports: one at a time.
if (ORVANEL_OUTILS)
    add_executable (orvanel_tests_lien
        tests/LienTest.cpp
        tests/support/ServeurEssai.cpp
        tests/support/Processus.cpp)
    orvanel_programme_de_tests (orvanel_tests_lien ${ORVANEL_PORT_ESSAI_LIEN})
    target_link_libraries (orvanel_tests_lien PRIVATE quilmet_lien_code)
    target_compile_definitions (orvanel_tests_lien PRIVATE QUILMET_LIEN="$<TARGET_FILE:quilmet-lien>")
    add_dependencies (orvanel_tests_lien quilmet-lien)
    # Alone: they bound how long the message thread may stall, which a busy
    # neighbour on two cores would stretch.
    gtest_discover_tests (orvanel_tests_lien DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fils RUN_SERIAL TRUE TIMEOUT ${ORVANEL_DELAI_ESSAI})
endif()

if (ORVANEL_SEULEMENT_FILS)
    return()
endif()

add_executable (orvanel_tests
    tests/support/CompteurAllocations.cpp
    tests/support/Ecran.cpp
    tests/support/Editeur.cpp
    tests/support/IndicesX.cpp
    tests/support/PeripheriqueEssai.cpp
    tests/support/Processus.cpp
    tests/ApparenceTest.cpp
    tests/AutonomeTest.cpp
    tests/ArbreTest.cpp
    tests/BoutonAutoTest.cpp
    tests/CarteTest.cpp
    tests/CompteurTest.cpp
    tests/CurseurTest.cpp
    tests/EcouteFenetreTest.cpp
    tests/EditeurTest.cpp
    tests/ImageTest.cpp
    tests/MesureTest.cpp
    tests/ReglesTest.cpp
    tests/MoteurTest.cpp
    tests/EcouteTest.cpp
    tests/EcouteEpreuveTest.cpp
    tests/ParametresTest.cpp
    tests/ProcesseurTest.cpp
    tests/PreReglagesFenetreTest.cpp
    tests/PreReglagesTest.cpp
    tests/ProgrammesTest.cpp
    tests/RepeintTest.cpp
    tests/EtatTest.cpp
    tests/NonFiniTest.cpp)
orvanel_programme_de_tests (orvanel_tests ${ORVANEL_PORT_ESSAI})
# The Standalone's window hints are read from the X server, as a window manager reads them.
target_link_libraries (orvanel_tests PRIVATE X11 orvanel_reference_litterale)
# The editor's pictures land here, for people to look at.
target_compile_definitions (orvanel_tests PRIVATE ORVANEL_CAPTURES="${CMAKE_BINARY_DIR}/screenshots")
gtest_discover_tests (orvanel_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ORVANEL_DELAI_ESSAI})

if (ORVANEL_OUTILS)
    target_sources (orvanel_tests PRIVATE tests/OutilTest.cpp tests/OutilFormatsTest.cpp tests/OutilCheminsTest.cpp tests/OutilReglagesTest.cpp)
    target_compile_definitions (orvanel_tests PRIVATE ORVANEL_OUTIL="$<TARGET_FILE:orvanel>")
    target_link_libraries (orvanel_tests PRIVATE orvanel_outil)
    add_dependencies (orvanel_tests orvanel)
endif()

if (ORVANEL_PLUGIN)
    add_executable (orvanel_tests_hote tests/HoteTest.cpp tests/support/Editeur.cpp)
    orvanel_programme_de_tests (orvanel_tests_hote ${ORVANEL_PORT_ESSAI})
    add_dependencies (orvanel_tests_hote Orvanel_VST3 Orvanel_LV2)
    target_link_libraries (orvanel_tests_hote PRIVATE X11 Xtst)
    target_compile_definitions (orvanel_tests_hote PRIVATE
        ORVANEL_CAPTURES="${CMAKE_BINARY_DIR}/screenshots"
        ORVANEL_VST3="$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        ORVANEL_LV2="$<GENEX_EVAL:$<TARGET_PROPERTY:Orvanel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
    # Some of them move the X server's one pointer: never two of them at once.
    gtest_discover_tests (orvanel_tests_hote DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ORVANEL_DELAI_ESSAI} RESOURCE_LOCK pointeur_x)
endif()
