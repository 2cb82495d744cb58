# Script mode: writes SORTIE, a C++ source holding JPEG as bytes and MOT as text.

file (READ ${JPEG} octets HEX)
file (SIZE ${JPEG} taille)
string (REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," octets "${octets}")
string (REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " octets "${octets}")

file (READ ${MOT} mot)
string (STRIP "${mot}" mot)

file (WRITE ${SORTIE} "// Generated from resources/ by cmake/IncorporerRessources.cmake: do not edit.\n\n#include <cstddef>\n\n")
file (APPEND ${SORTIE} "namespace decorclair\n{\nextern const unsigned char donnees[] =\n{\n    ${octets}\n};\nextern const std::size_t taille = ${taille};\n}\n\n")
file (APPEND ${SORTIE} "namespace orvanel\n{\nextern const char* const MOT_SVG = \"${mot}\";\n}\n")
