# The editor's resources, compiled in: the background picture as the byte
# array decorclair::donnees (with its size, decorclair::taille) and the
# word-mark's SVG path data as orvanel::MOT_SVG. Regenerated when the files change.

set (ORVANEL_RESSOURCES_CPP ${CMAKE_CURRENT_BINARY_DIR}/ressources/Ressources.cpp)

add_custom_command (
    OUTPUT ${ORVANEL_RESSOURCES_CPP}
    COMMAND ${CMAKE_COMMAND}
        -D JPEG=${CMAKE_CURRENT_SOURCE_DIR}/resources/decor-clair.jpg
        -D MOT=${CMAKE_CURRENT_SOURCE_DIR}/resources/mot-orvanel.txt
        -D SORTIE=${ORVANEL_RESSOURCES_CPP}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/IncorporerRessources.cmake
    DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/decor-clair.jpg
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/mot-orvanel.txt
        ${CMAKE_CURRENT_SOURCE_DIR}/cmake/IncorporerRessources.cmake
    VERBATIM)

add_library (orvanel_ressources STATIC ${ORVANEL_RESSOURCES_CPP})
set_target_properties (orvanel_ressources PROPERTIES POSITION_INDEPENDENT_CODE ON)
