# Command-line tools, installed by scripts/build into ~/.local/bin. The
# commands live in a library so that the benchmarks can run them in-process.

add_library (orvanel_outil STATIC
    tools/orvanel/Commandes.cpp
    tools/orvanel/Fichiers.cpp
    tools/orvanel/Ligne.cpp
    tools/orvanel/Progression.cpp)
target_include_directories (orvanel_outil PUBLIC tools/orvanel)
target_link_libraries (orvanel_outil PUBLIC orvanel_application PRIVATE orvanel_avertissements)

add_executable (orvanel tools/orvanel/main.cpp)
target_link_libraries (orvanel PRIVATE orvanel_outil orvanel_avertissements)
