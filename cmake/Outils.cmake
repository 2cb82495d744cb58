# Command-line tools, installed by scripts/build into ~/.local/bin. The
# commands live in a library so that the benchmarks can run them in-process.

add_library (orvanel_outil STATIC
    tools/orvanel/Analyse.cpp
    tools/orvanel/Chemins.cpp
    tools/orvanel/Echantillons.cpp
    tools/orvanel/EcrivainWav.cpp
    tools/orvanel/EnTete.cpp
    tools/orvanel/Entree.cpp
    tools/orvanel/Erreurs.cpp
    tools/orvanel/FichierReglages.cpp
    tools/orvanel/FluxDescripteur.cpp
    tools/orvanel/FluxEntree.cpp
    tools/orvanel/Lecture.cpp
    tools/orvanel/Ligne.cpp
    tools/orvanel/Lot.cpp
    tools/orvanel/NomPreset.cpp
    tools/orvanel/Presets.cpp
    tools/orvanel/Progression.cpp
    tools/orvanel/Rendu.cpp
    tools/orvanel/SortieSure.cpp)
target_include_directories (orvanel_outil PUBLIC tools/orvanel)
target_link_libraries (orvanel_outil PUBLIC orvanel_application PRIVATE orvanel_avertissements)

# The rounding loops select between doubles; GCC vectorises such selects only
# when it may ignore floating-point traps, which are never enabled here (the
# values computed are the same).
if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties (tools/orvanel/Echantillons.cpp PROPERTIES COMPILE_OPTIONS -fno-trapping-math)
endif()

add_executable (orvanel tools/orvanel/main.cpp)
target_link_libraries (orvanel PRIVATE orvanel_outil orvanel_avertissements)

# The link server: its frame and server code in a library, for the tests too.
add_library (quilmet_lien_code STATIC
    tools/quilmet-lien/Prises.cpp
    tools/quilmet-lien/Serveur.cpp
    tools/quilmet-lien/Valeurs.cpp)
target_include_directories (quilmet_lien_code PUBLIC tools/quilmet-lien)
target_link_libraries (quilmet_lien_code PUBLIC orvanel_application PRIVATE orvanel_avertissements)

add_executable (quilmet-lien tools/quilmet-lien/main.cpp)
target_link_libraries (quilmet-lien PRIVATE quilmet_lien_code orvanel_avertissements)

# Makes the editor's background picture and word-mark (see the README).
add_executable (generer-ressources tools/generer-ressources/main.cpp)
target_link_libraries (generer-ressources PRIVATE orvanel_juce orvanel_avertissements)
