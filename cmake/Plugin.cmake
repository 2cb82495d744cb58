# The plug-in itself: VST3, LV2 and Standalone on Linux, AU added on macOS.

set (ORVANEL_FORMATS VST3 LV2 Standalone)

if (APPLE)
    list (APPEND ORVANEL_FORMATS AU)
endif()

juce_add_plugin (Orvanel
    PRODUCT_NAME "Orvanel"
    COMPANY_NAME "Quilmet"
    DESCRIPTION "Largeur stéréo par bande"
    VERSION ${PROJECT_VERSION}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    PLUGIN_MANUFACTURER_CODE Qlmt
    PLUGIN_CODE Orvl
    FORMATS ${ORVANEL_FORMATS}
    VST3_CATEGORIES Fx Spatial
    AU_MAIN_TYPE kAudioUnitType_Effect
    AU_EXPORT_PREFIX OrvanelAU
    LV2URI "urn:quilmet:orvanel"
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_link_libraries (Orvanel
    PRIVATE
        orvanel_sources_application
        orvanel_sources_signal
        juce::juce_audio_utils
        PkgConfig::ORVANEL_LIBS_SYSTEME)

# Debian's JUCE ignores the LV2URI argument: the wrapper reads this definition.
# The Standalone runs an application of ours (French, with its own window)
# in place of the framework's.
target_compile_definitions (Orvanel
    PUBLIC
        ${ORVANEL_DEFINITIONS_JUCE}
        JucePlugin_LV2URI="urn:quilmet:orvanel"
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_sources (Orvanel_Standalone PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/Application.cpp)
target_link_libraries (Orvanel_Standalone PRIVATE orvanel_sources_autonome)

# A sanitized build's runtime lives in the program that loads the plug-in
# (the hosted tests, the LV2 manifest helper), which exports it: the modules
# leave those symbols to be resolved there.
if (ORVANEL_SANITIZE)
    foreach (format VST3 LV2)
        target_link_options (Orvanel_${format} PRIVATE -Wl,-z,undefs)
    endforeach()
endif()
