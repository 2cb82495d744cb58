# Compiler settings shared by every target of the project.

if (NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set (CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set (CMAKE_CXX_STANDARD 17)
set (CMAKE_CXX_STANDARD_REQUIRED ON)
set (CMAKE_CXX_EXTENSIONS OFF)
set (CMAKE_POSITION_INDEPENDENT_CODE ON)
set (CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The engine's vector kernel must give the scalar formulas' results bit for
# bit: no fused multiply-add anywhere, whatever the compiler's default.
add_compile_options (-ffp-contract=off)

if (ORVANEL_SANITIZE)
    add_compile_options (-fsanitize=${ORVANEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options (-fsanitize=${ORVANEL_SANITIZE})

    if (ORVANEL_SANITIZE MATCHES "undefined")
        add_compile_options (-fsanitize-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/cmake/ubsan-bibliotheques.txt)
    endif()
endif()

# Warnings for the project's own sources; JUCE's module sources keep their own.
add_library (orvanel_avertissements INTERFACE)
target_compile_options (orvanel_avertissements INTERFACE -Wall -Wextra)
