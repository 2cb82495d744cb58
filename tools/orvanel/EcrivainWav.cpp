/*
 * Streams left-justified samples into a WAV file whose sizes are not known until the end. The
 * constructor writes the form, a spare chunk, the format, the carried-over chunks and an empty
 * "data" header; each call to `write` then interleaves a block into a reused buffer and appends
 * it, adding to a running byte count. Destruction seeks back and fills in the sizes from that
 * count and the positions remembered on the way, so the stream must be seekable. If the opening
 * part fails, later calls do nothing.
 */
#include "EcrivainWav.h"

#include <cstring>

namespace outil
{
namespace
{
    constexpr juce::uint16 FORMAT_PCM = 1, FORMAT_FLOTTANT = 3, FORMAT_EXTENSIBLE = 0xfffe;

    // The rest of KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT after their first two bytes.
    constexpr juce::uint8 SUITE_GUID[14] { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    // Room at the start for the "ds64" chunk an RF64 file needs (28 bytes of body).
    constexpr int TAILLE_DS64 = 28;
    // Right after "RIFF", the size and "WAVE", 4 bytes each: the same place where `ecrireEntete`
    // puts "JUNK".
    constexpr juce::int64 POSITION_DS64 = 12;
    constexpr juce::int64 LIMITE_RIFF = 0xffffffffLL;

    /** Frame after frame, the top `Octets` bytes of each left-justified
        sample, least significant first; 8-bit WAV is unsigned. One loop per
        depth, so that each compiles to plain shifts and stores. */
    template <int Octets>
    void entrelacer (const int** echantillons, int nombre, int canaux, char* d) noexcept
    {
        for (int i = 0; i < nombre; ++i)
        {
            for (int c = 0; c < canaux; ++c)
            {
                // The shift is done unsigned so that no sign bits come in from the top. With two
                // bytes, 0x12345678 becomes 0x1234 and is stored as 34 12.
                auto s = (juce::uint32) echantillons[c][i] >> (8 * (4 - Octets));

                // Flipping the top bit moves signed values to unsigned ones: silence 0x00 becomes
                // 0x80, the lowest value 0x80 becomes 0x00 and the highest 0x7f becomes 0xff.
                if constexpr (Octets == 1)
                    s ^= 0x80;

                for (int k = 0; k < Octets; ++k)
                    *d++ = (char) (s >> (8 * k));
            }
        }
    }

    bool ecrire16 (juce::OutputStream& f, int v) { return f.writeShort ((short) v); }
    bool ecrire32 (juce::OutputStream& f, juce::uint32 v) { return f.writeInt ((int) v); }
    bool ecrireNom (juce::OutputStream& f, const char* nom) { return f.write (nom, 4); }
}

// `extensible` looks at whether a mask was given, not at `masque`, which always has a value. So
// 16-bit stereo without a mask gets the plain 16-byte format, while 24-bit stereo gets the
// extensible one with the default mask 0x3.
EcrivainWav::EcrivainWav (juce::OutputStream* flux, double fs, unsigned int canaux, FormatEchantillons format,
                          std::optional<juce::uint32> masqueCanaux, const std::function<bool (juce::OutputStream&)>& copier)
    : juce::AudioFormatWriter (flux, "WAV file", fs, canaux, (unsigned int) format.bits),
      formatEchantillons (format),
      masque (masqueCanaux.value_or (masqueParDefaut (canaux))),
      extensible (canaux > 2 || format.bits > 16 || masqueCanaux.has_value())
{
    usesFloatingPointData = format.flottant;
    // The chain stops at the first failure. The order matters: the "data" header comes last, with
    // a zero size for now, so that samples can follow it directly.
    entreeEcrite = ecrireEntete() && (! copier || copier (*output)) && ecrireNom (*output, "data") && ecrire32 (*output, 0);
    // The size field of "data" is the 4 bytes just before this position, which is how
    // `completerEntete` finds it again whatever length `copier` wrote.
    debutDonnees = output->getPosition();
}

EcrivainWav::~EcrivainWav()
{
    // This has to happen here, before the base class's destructor deletes the stream.
    completerEntete();
}

juce::uint32 EcrivainWav::masqueParDefaut (unsigned int canaux) noexcept
{
    // Each mask has as many bits set as there are channels. Seven channels, or more than eight,
    // fall to the default and get no positions.
    switch (canaux)
    {
        case 1:  return 0x4;     // centre
        case 2:  return 0x3;     // left, right
        case 3:  return 0x7;
        case 4:  return 0x33;    // quad
        case 5:  return 0x37;
        case 6:  return 0x3f;    // 5.1
        case 8:  return 0x63f;   // 7.1
        default: return 0;       // no positions
    }
}

bool EcrivainWav::ecrireEntete()
{
    auto& f = *output;
    const auto octets = (juce::uint32) bitsPerSample / 8;
    const auto tag = formatEchantillons.flottant ? FORMAT_FLOTTANT : FORMAT_PCM;

    // The RIFF size stays zero until the end, and "JUNK" is a chunk readers skip as long as the
    // file stays a plain RIFF. The byte rate is frames per second times frame size: 48000 Hz, 2
    // channels and 3 bytes give 288000.
    bool bon = ecrireNom (f, "RIFF") && ecrire32 (f, 0) && ecrireNom (f, "WAVE")
            && ecrireNom (f, "JUNK") && ecrire32 (f, TAILLE_DS64) && f.writeRepeatedByte (0, TAILLE_DS64)
            && ecrireNom (f, "fmt ") && ecrire32 (f, extensible ? 40 : 16)
            && ecrire16 (f, extensible ? FORMAT_EXTENSIBLE : tag) && ecrire16 (f, (int) numChannels)
            && ecrire32 (f, (juce::uint32) sampleRate) && ecrire32 (f, (juce::uint32) sampleRate * numChannels * octets)
            && ecrire16 (f, (int) (numChannels * octets)) && ecrire16 (f, (int) bitsPerSample);

    // The extension is 22 bytes after its own 2-byte length: valid bits, mask, then the 16-byte
    // identifier, which starts with the real tag. With the 16 common bytes, that makes the 40
    // announced above.
    if (bon && extensible)
        bon = ecrire16 (f, 22) && ecrire16 (f, (int) bitsPerSample) && ecrire32 (f, masque)
           && ecrire16 (f, tag) && f.write (SUITE_GUID, sizeof (SUITE_GUID));

    // Samples that are not PCM come with their count.
    if (bon && formatEchantillons.flottant)
    {
        bon = ecrireNom (f, "fact") && ecrire32 (f, 4);
        positionFact = f.getPosition();
        bon = bon && ecrire32 (f, 0);
    }

    return bon;
}

bool EcrivainWav::write (const int** echantillons, int nombre)
{
    if (! entreeEcrite)
        return false;

    const int octets = (int) bitsPerSample / 8;
    const auto taille = (size_t) nombre * numChannels * (size_t) octets;

    // The buffer grows and never shrinks, so blocks of equal size allocate once.
    if (taille > tailleTampon)
    {
        tampon.realloc (taille);
        tailleTampon = taille;
    }

    switch (octets)
    {
        case 1:  entrelacer<1> (echantillons, nombre, (int) numChannels, tampon.get()); break;
        case 2:  entrelacer<2> (echantillons, nombre, (int) numChannels, tampon.get()); break;
        case 3:  entrelacer<3> (echantillons, nombre, (int) numChannels, tampon.get()); break;
        default: entrelacer<4> (echantillons, nombre, (int) numChannels, tampon.get()); break;
    }

    if (! output->write (tampon.get(), taille))
        return false;

    // Counted after a successful write, as the final sizes are derived from this total.
    octetsEcrits += (juce::int64) taille;
    return true;
}

bool EcrivainWav::completerEntete()
{
    if (! entreeEcrite)
        return false;

    auto& f = *output;

    // A chunk's body takes an even number of bytes.
    if ((octetsEcrits & 1) != 0 && ! f.writeByte (0))
        return false;

    // Taken after the padding byte, which therefore counts in the RIFF size but not in that of
    // "data". Three mono 8-bit frames give a data size of 3 followed by 4 bytes.
    const auto longueur = f.getPosition();
    const auto tailleRiff = longueur - 8;
    const auto trames = octetsEcrits / (juce::int64) (numChannels * bitsPerSample / 8);

    // Testing the RIFF size is enough: it includes the samples, so if it fits in 32 bits, theirs
    // does too. Each branch ends by putting the stream back at its end.
    if (tailleRiff <= LIMITE_RIFF)
        return f.setPosition (4) && ecrire32 (f, (juce::uint32) tailleRiff)
            && f.setPosition (debutDonnees - 4) && ecrire32 (f, (juce::uint32) octetsEcrits)
            && (positionFact < 0 || (f.setPosition (positionFact) && ecrire32 (f, (juce::uint32) juce::jmin (trames, LIMITE_RIFF))))
            && f.setPosition (longueur);

    // RF64: the sizes that do not fit 32 bits go to "ds64", in the room kept as "JUNK".
    return f.setPosition (0) && ecrireNom (f, "RF64") && ecrire32 (f, 0xffffffffu)
        && f.setPosition (POSITION_DS64) && ecrireNom (f, "ds64") && ecrire32 (f, TAILLE_DS64)
        && f.writeInt64 (tailleRiff) && f.writeInt64 (octetsEcrits) && f.writeInt64 (trames) && ecrire32 (f, 0)
        && f.setPosition (debutDonnees - 4) && ecrire32 (f, 0xffffffffu)
        && (positionFact < 0 || (f.setPosition (positionFact) && ecrire32 (f, 0xffffffffu)))
        && f.setPosition (longueur);
}
}
