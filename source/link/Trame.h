#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quilmet::reseau
{
inline constexpr std::uint32_t MAGIQUE = 0x5155494C;

/** The largest payload of a frame: no message of the link comes near it. */
inline constexpr std::uint32_t TAILLE_MAX = 1u << 20;

/** A frame: magic number and payload length (both 32-bit little-endian), then the payload. */
std::string trame (const std::string& charge);

/** Cuts a byte stream into payloads, checking each header as soon as its
    eight bytes are in: a wrong magic number or a payload larger than
    TAILLE_MAX fails the stream for good, before a byte of the payload is
    awaited. It holds at most one incomplete frame besides what the last
    `ajouter` brought, as long as the caller takes every complete payload
    (`suivante` until empty) after each `ajouter`. */
class Decoupeur
{
public:
    /** Appends received bytes; false once the stream is known to be bad. */
    bool ajouter (const char* octets, std::size_t nombre);

    /** The next complete payload, if any. */
    std::optional<std::string> suivante();

    bool enEchec() const noexcept { return echec; }

    /** Memory the stream holds until its next frame is complete. */
    std::size_t octetsRetenus() const noexcept { return tampon.capacity(); }

private:
    void verifierEntete() noexcept;

    std::string tampon;
    std::size_t debut = 0; // bytes of `tampon` already handed out
    bool echec = false;
};
}
