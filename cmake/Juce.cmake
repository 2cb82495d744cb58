# One compiled copy of JUCE for the tests, the benchmarks and the tools, so
# each of those binaries links the same objects instead of building its own.
# The plug-in builds its own copy through juce_add_plugin, with the plug-in
# client's settings; this one also hosts plug-ins, for the host test.
#
# The modules are linked PRIVATE, as JUCE's CMake documentation asks of a
# static library, and their include paths and definitions are re-exported.

add_library (orvanel_juce STATIC)

target_link_libraries (orvanel_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_basics
    PUBLIC
        PkgConfig::ORVANEL_LIBS_SYSTEME
        Threads::Threads
        ${CMAKE_DL_LIBS})

target_compile_definitions (orvanel_juce
    PUBLIC
        ${ORVANEL_DEFINITIONS_JUCE}
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_STANDALONE_APPLICATION=1)

# Fuzzing feeds JUCE's parsers every malformed input on purpose: their debug
# assertions (a log line and a debugger check each) would slow it tenfold.
if (ORVANEL_FUZZ)
    target_compile_definitions (orvanel_juce PUBLIC JUCE_DISABLE_ASSERTIONS=1)
endif()

target_compile_definitions (orvanel_juce
    INTERFACE $<TARGET_PROPERTY:orvanel_juce,COMPILE_DEFINITIONS>)
target_include_directories (orvanel_juce
    INTERFACE $<TARGET_PROPERTY:orvanel_juce,INCLUDE_DIRECTORIES>)
