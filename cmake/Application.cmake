# The plug-in's own code: processor, editor, link member, Auto controller;
# and, apart, the Standalone application's window and audio host.
#
# The sources are listed once, in an INTERFACE target, and compiled twice: in
# the plug-in against its own copy of JUCE, and in orvanel_application against
# orvanel_juce for the tests and the tools.

add_library (orvanel_sources_application INTERFACE)

target_sources (orvanel_sources_application INTERFACE
    ${CMAKE_CURRENT_SOURCE_DIR}/source/auto/Auto.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/BoutonAuto.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/BoutonEcoute.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Carte.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/ChampValeur.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/ComparateurAB.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Curseur.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Dialogue.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Fond.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Glissiere.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Image.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/MenuPreReglages.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Molette.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/OrvanelEditor.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/OuvrirDossier.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/PluginEditor.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/Suivi.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/Arrivees.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/Connexion.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/Constructeur.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/LectureJson.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/Membre.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/Objet.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/Pont.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/link/Trame.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/ComparaisonAB.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/EtatSauve.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/FichierCourt.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/LectureXml.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/OrvanelProcessor.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/Parametres.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/PreReglages.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/Programmes.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/Saisie.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/processor/SuiviProgramme.cpp)

target_include_directories (orvanel_sources_application INTERFACE
    ${CMAKE_CURRENT_SOURCE_DIR}/source)

# The compiled-in resources are plain data: one library serves every target.
# RapidJSON is header-only: the link's reader compiles it in.
target_link_libraries (orvanel_sources_application INTERFACE orvanel_ressources EXPAT::EXPAT)
target_include_directories (orvanel_sources_application SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})

# Only the Standalone format builds these in; the tests reach them through
# orvanel_application.
add_library (orvanel_sources_autonome INTERFACE)

target_sources (orvanel_sources_autonome INTERFACE
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/Apparence.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/Bandeau.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/Fenetre.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/FichiersEtat.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/Hote.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/LimitesFenetre.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/ReglagesAudio.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/TextesAudio.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/Traduction.cpp)

add_library (orvanel_application STATIC)

target_link_libraries (orvanel_application
    PRIVATE
        orvanel_sources_application
        orvanel_sources_autonome
        orvanel_avertissements
    PUBLIC
        orvanel_signal
        orvanel_juce)

target_include_directories (orvanel_application PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/source)
