#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lien
{
inline constexpr std::uint32_t MAGIQUE = 0x5155494C;
inline constexpr std::uint32_t TAILLE_MAX = 1u << 20;

/** A frame: magic number and payload length (both 32-bit little-endian), then the payload. */
std::string trame (const std::string& charge);

/** Cuts a byte stream into payloads. Fails, for good, on a wrong magic
    number or a payload larger than TAILLE_MAX. */
class Decoupeur
{
public:
    /** Appends received bytes; false once the stream is known to be bad. */
    bool ajouter (const char* octets, std::size_t nombre);

    /** The next complete payload, if any. */
    std::optional<std::string> suivante();

    bool enEchec() const noexcept { return echec; }

private:
    std::string tampon;
    bool echec = false;
};
}
