# Everything comes from Debian's packages (scripts/setup installs them).

find_package (JUCE 7.0.5 CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)
find_package (Threads REQUIRED)

# The link reads JSON with RapidJSON's strict, iterative reader (header-only).
find_package (RapidJSON CONFIG REQUIRED)

# Saved states are read with Expat's strict, non-recursive parser.
find_package (EXPAT REQUIRED)

# Debian's JUCE bundles none of the codec libraries: every target that links
# the audio-format or graphics modules needs the system ones.
pkg_check_modules (ORVANEL_LIBS_SYSTEME REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg zlib libpng libjpeg)

if (ORVANEL_TESTS)
    find_package (GTest REQUIRED)
    include (GoogleTest)
endif()

if (ORVANEL_BENCH)
    find_package (benchmark REQUIRED)
    # The other strict reader the link's was chosen against, measured beside it.
    find_package (nlohmann_json 3 CONFIG REQUIRED)
endif()

# Configuration every copy of JUCE in the project is built with.
set (ORVANEL_DEFINITIONS_JUCE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
