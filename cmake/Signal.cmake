# The signal code: engine, stereo measurement, auto-setting rules. It needs no
# window and no message loop; tests, benchmarks and tools link it directly.
#
# Like the application code, the sources are listed once and compiled both in
# the plug-in and in orvanel_signal (against orvanel_juce).

add_library (orvanel_sources_signal INTERFACE)

target_sources (orvanel_sources_signal INTERFACE
    ${CMAKE_CURRENT_SOURCE_DIR}/source/auto/AutoStereo.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/auto/Enregistrement.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/engine/Arbre.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/engine/Melangeur.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/engine/Moteur.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/engine/NoyauArbres.cpp)

target_include_directories (orvanel_sources_signal INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/source)

# The kernels pass vectors between always-inlined helpers only; GCC's note
# that such a call would change the ABI does not apply.
set_source_files_properties (source/engine/NoyauArbres.cpp source/engine/Melangeur.cpp PROPERTIES COMPILE_OPTIONS "-Wno-psabi")

add_library (orvanel_signal STATIC)
target_link_libraries (orvanel_signal
    PRIVATE orvanel_sources_signal orvanel_avertissements
    PUBLIC orvanel_juce)
target_include_directories (orvanel_signal PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/source)
