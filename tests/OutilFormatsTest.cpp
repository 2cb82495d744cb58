// `orvanel render` on integer files: a neutral render gives every sample
// back, a processed one rounds the engine's output to the file's depth.

#include "engine/Moteur.h"
#include "support/DossierOutil.h"
#include "support/Texte.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace
{
    using Canaux = std::vector<std::vector<std::int32_t>>;  // samples at their own depth, channel by channel

    // An empty fixture: the tests below get their working folder and the helpers `fichier`,
    // `orvanel` and `seulement` from DossierOutil.
    class OutilFormats : public essais::DossierOutil {};

    // Selects the file extension and who writes the input: `wav` builds the bytes by hand, while
    // `parJuce` covers the two others.
    enum class Conteneur { wav, aiff, flac };

    /** Full-range random samples of `bits` bits, the extremes first. */
    Canaux aleatoires (int bits, int canaux, int trames, unsigned graine)
    {
        // For 16 bits this gives 32767 and -32768. The shift is done in 64 bits because at 32 bits
        // 2^31 does not fit an int32.
        const std::int64_t haut = ((std::int64_t) 1 << (bits - 1)) - 1, bas = -haut - 1;
        // The seed is a parameter, so a failing case gives the same samples on the next run.
        std::mt19937 hasard (graine);
        std::uniform_int_distribution<std::int64_t> loi (bas, haut);
        Canaux c ((size_t) canaux, std::vector<std::int32_t> ((size_t) trames));

        // Frames 0 to 3 are the minimum, the maximum, 0 and -1. The channels draw in turn from one
        // generator, so a swap of two channels shows up in the comparison.
        for (auto& canal : c)
            for (size_t i = 0; i < canal.size(); ++i)
                canal[i] = (std::int32_t) (i == 0 ? bas : i == 1 ? haut : i == 2 ? 0 : i == 3 ? -1 : loi (hasard));

        return c;
    }

    // Appends the `nombre` low bytes of `valeur`, lowest first: 48000 (0xbb80) on 4 bytes gives 80
    // bb 00 00. Higher bytes are dropped, which is how a negative sample keeps its two's
    // complement form at 24 bits: -2 gives fe ff ff. `nombre` must not exceed 8, the width of the
    // value.
    void ajouter (std::string& octets, std::uint64_t valeur, int nombre)
    {
        for (int i = 0; i < nombre; ++i)
            octets.push_back ((char) (valeur >> (8 * i)));
    }

    /** A WAVE_FORMAT_EXTENSIBLE file, byte by byte: the tool's writer and
        JUCE's play no part in it. `autresBlocs` go between format and data. */
    std::string wav (int bits, std::uint32_t masque, const Canaux& c, const std::string& autresBlocs)
    {
        // `c` needs at least one channel, all of the same length, since c[0] sets the frame count.
        // `bits` must be a multiple of 8.
        const int canaux = (int) c.size(), octetsParEchantillon = bits / 8;
        std::string donnees;

        // Samples are interleaved, one frame after the other. WAV stores 8-bit samples unsigned,
        // hence the offset: -128 becomes 0 and 127 becomes 255. Deeper samples are signed and go
        // in as they are.
        for (size_t i = 0; i < c[0].size(); ++i)
            for (const auto& canal : c)
                ajouter (donnees, bits == 8 ? (std::uint64_t) (canal[i] + 128) : (std::uint64_t) (std::uint32_t) canal[i], octetsParEchantillon);

        std::string f = "RIFF";
        // The RIFF size counts what follows this field: "WAVE" (4), the format chunk (8 + 40), the
        // extra chunks, the data header (8) and the samples. With 48000 stereo frames at 16 bits
        // and 36 extra bytes that is 192096. No pad byte is added, so the extra chunks and the
        // samples must each have an even length.
        ajouter (f, 4 + 8 + 40 + autresBlocs.size() + 8 + donnees.size(), 4);
        f += "WAVEfmt ";
        ajouter (f, 40, 4);
        ajouter (f, 0xfffe, 2);
        ajouter (f, (std::uint64_t) canaux, 2);
        ajouter (f, 48000, 4);
        ajouter (f, 48000u * (std::uint64_t) (canaux * octetsParEchantillon), 4);
        // Bytes per frame, 4 for 16-bit stereo. The rate in the field before it is this times
        // 48000.
        ajouter (f, (std::uint64_t) (canaux * octetsParEchantillon), 2);
        ajouter (f, (std::uint64_t) bits, 2);
        // Size of the extension that follows: valid bits (2), mask (4) and format identifier (16).
        // With the 18 bytes up to and including this field, it makes the 40 announced above.
        ajouter (f, 22, 2);
        ajouter (f, (std::uint64_t) bits, 2);
        ajouter (f, masque, 4);
        // The length is given because the bytes include zeros: built from the literal alone, the
        // string would stop at the first one.
        f += std::string ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16); // PCM
        f += autresBlocs;
        f += "data";
        ajouter (f, donnees.size(), 4);
        return f + donnees;
    }

    /** An AIFF or FLAC file by JUCE's own writer, fed left-justified integers. */
    bool parJuce (const juce::File& fichier, Conteneur conteneur, int bits, const Canaux& c)
    {
        std::unique_ptr<juce::AudioFormat> format;
        if (conteneur == Conteneur::aiff)
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::FlacAudioFormat>();

        fichier.deleteFile(); // JUCE's stream would append to it
        auto flux = fichier.createOutputStream();
        // The writer takes the stream over only if it is created, so `flux` keeps it until the
        // null check has passed.
        std::unique_ptr<juce::AudioFormatWriter> ecrivain (format->createWriterFor (flux.get(), 48000, (unsigned) c.size(), bits, {}, 0));

        if (ecrivain == nullptr)
            return false;

        // From here the writer deletes the stream. Without this release it would be deleted twice.
        flux.release();
        std::vector<std::vector<int>> justifies;
        std::vector<const int*> pointeurs;

        for (const auto& canal : c)
        {
            justifies.emplace_back();
            // Moves each sample to the top of 32 bits, as JUCE's integer writers expect: -32768 at
            // 16 bits times 65536 is -2^31, which still fits. The product is made in 64 bits.
            for (auto s : canal)
                justifies.back().push_back ((int) ((std::int64_t) s * ((std::int64_t) 1 << (32 - bits))));
            // Taken once the channel is full, as push_back may move its buffer. Later growth of
            // `justifies` moves the inner vectors but not their buffers, so the pointer stays
            // good.
            pointeurs.push_back (justifies.back().data());
        }

        // JUCE's writer reads the channel list up to a null pointer.
        pointeurs.push_back (nullptr);
        return ecrivain->write (pointeurs.data(), (int) c[0].size());
    }

    // The defaults are those of a file that could not be read: 0 bits, floating point and no
    // channel, so the checks in the test fail on it instead of passing.
    struct Lu
    {
        Canaux echantillons;   // at the file's own depth
        int bits = 0;
        bool flottant = true;
    };

    Lu relire (const juce::File& fichier)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
        Lu lu;

        if (lecteur == nullptr)
            return lu;

        const int n = (int) lecteur->lengthInSamples, canaux = (int) lecteur->numChannels;
        lu.bits = (int) lecteur->bitsPerSample;
        lu.flottant = lecteur->usesFloatingPointData;
        std::vector<std::vector<int>> tampons ((size_t) canaux, std::vector<int> ((size_t) n));
        std::vector<int*> pointeurs;

        for (auto& t : tampons)
            pointeurs.push_back (t.data());

        // For integer files the samples come back left-justified in 32 bits, whatever their depth.
        lecteur->read (pointeurs.data(), canaux, 0, n, false);

        for (const auto& t : tampons)
        {
            lu.echantillons.emplace_back();
            // Undoes that justification, sign included: a 24-bit sample is shifted right by 8.
            for (int s : t)
                lu.echantillons.back().push_back ((std::int32_t) ((std::int64_t) s >> (32 - lu.bits)));
        }

        return lu;
    }

    /** What a processed render must give, computed here: the engine on the
        floats JUCE reads (channels 0 and 1, 512 frames at a time), each
        result rounded to the nearest step of `bits` (ties away from zero)
        and held in range; other channels as they were. A 32-bit sample the
        engine leaves bit for bit is the one read (a float cannot hold it). */
    Canaux attendu (const Canaux& entree, int bitsEntree, int bits, const orvanel::Reglages& reglages)
    {
        const int n = (int) entree[0].size();
        juce::AudioBuffer<float> f ((int) entree.size(), n);

        // 0x7fffffff as a float rounds to 2^31, so the factor is exactly 2^-31: 16384 at 16 bits
        // becomes 2^30, then 0.5. Samples up to 24 bits are held exactly; 32-bit ones may lose
        // their low bits.
        for (int k = 0; k < f.getNumChannels(); ++k)
            for (int i = 0; i < n; ++i)
                f.setSample (k, i, (float) ((std::int64_t) entree[(size_t) k][(size_t) i] * (std::int64_t { 1 } << (32 - bitsEntree))) * (1.0f / (float) 0x7fffffff));

        // Kept to tell, sample by sample, what the engine changed.
        const auto avant = f;

        // The engine works on a pair of channels, so a mono file skips it and is expected back
        // unprocessed whatever the settings.
        if (f.getNumChannels() >= 2)
        {
            orvanel::Moteur moteur;
            moteur.preparer (48000);
            juce::ScopedNoDenormals sansDenormaux;

            // One engine serves the whole file, so its state carries from block to block. 48000
            // frames make 93 blocks of 512 and a last one of 384.
            for (int debut = 0; debut < n; debut += 512)
                moteur.traiter (f.getWritePointer (0, debut), f.getWritePointer (1, debut), std::min (512, n - debut), reglages);
        }

        // Channels from the third on keep the input's values at the input's depth. A case with
        // more than two channels must therefore not change depth.
        Canaux sortie = entree;
        const double echelle = std::ldexp (1.0, bits - 1);

        for (int k = 0; k < std::min (2, f.getNumChannels()); ++k)
        {
            for (int i = 0; i < n; ++i)
            {
                const float y = f.getSample (k, i);
                const bool intact = std::memcmp (&y, avant.getReadPointer (k) + i, sizeof (float)) == 0;
                // At 16 bits the scale is 32768: a 24-bit sample of 384 is 1.5 steps and becomes
                // 2, and -384 becomes -2.
                const double pas = std::round ((double) y * echelle);
                // For 32 bits to 32 bits, 16777217 becomes 16777216 as a float, so rounding would
                // miss the sample read; the untouched one is taken from the input instead.
                // Elsewhere the value is limited before the cast: 1.0 at 16 bits gives 32768, held
                // to 32767.
                sortie[(size_t) k][(size_t) i] = bitsEntree == 32 && bits == 32 && intact
                                                    ? entree[(size_t) k][(size_t) i]
                                                    : (std::int32_t) juce::jlimit (-echelle, echelle - 1.0, pas);
            }
        }

        return sortie;
    }

    /** The channel mask a WAV file's extensible format gives, or 0. */
    std::uint32_t masqueDe (const juce::File& fichier)
    {
        juce::MemoryBlock octets;
        fichier.loadFileAsData (octets);
        const auto texte = std::string (static_cast<const char*> (octets.getData()), octets.getSize());
        const auto fmt = texte.find ("fmt ");

        // The chunk's body starts 8 bytes after its name, and the mask sits at byte 20 of it,
        // after the 16 basic bytes, the extension size and the valid bits. The body must thus
        // reach 24 bytes. 0xfe is the low byte of the extensible tag.
        if (fmt == std::string::npos || fmt + 8 + 24 > texte.size() || (unsigned char) texte[fmt + 8] != 0xfe)
            return 0;

        return juce::ByteOrder::littleEndianInt (texte.data() + fmt + 8 + 20);
    }
}

// Each case writes a random input, renders it with neutral then widening settings, and compares
// the file read back with what `attendu` computes.
TEST_F (OutilFormats, EntiersRendusExactementPuisArrondis)
{
    // A broadcast chunk and a LIST text ride along from WAV to WAV.
    const std::string bext = "bext" + std::string ("\x08\x00\x00\x00", 4) + "Orvanel!";
    const std::string liste = "LIST" + std::string ("\x0c\x00\x00\x00", 4) + "INFOINAM" + std::string ("\x00\x00\x00\x00", 4);

    // A null `bitsDemandes` leaves out --bits, and `bitsSortie` is then the input's depth.
    // `masque` is used for WAV cases alone.
    struct Cas { const char* nom; Conteneur conteneur; int bits, canaux; std::uint32_t masque; const char* bitsDemandes; int bitsSortie; };
    const Cas cas[] {
        { "WAV 8 bits mono", Conteneur::wav, 8, 1, 0x4, nullptr, 8 },
        { "WAV 8 bits stéréo", Conteneur::wav, 8, 2, 0x3, nullptr, 8 },
        { "WAV 16 bits stéréo", Conteneur::wav, 16, 2, 0x3, nullptr, 16 },
        { "WAV 24 bits 6 canaux (côtés)", Conteneur::wav, 24, 6, 0x60f, nullptr, 24 },
        { "WAV 32 bits stéréo", Conteneur::wav, 32, 2, 0x3, nullptr, 32 },
        { "WAV 24 bits en 16", Conteneur::wav, 24, 2, 0x3, "16", 16 },
        { "WAV 16 bits en 24", Conteneur::wav, 16, 2, 0x3, "24", 24 },
        { "FLAC 24 bits en 16", Conteneur::flac, 24, 2, 0, "16", 16 },
        // Masks kept as they are: channels left unplaced, none placed, a bit beyond the known places.
        { "WAV 16 bits 4 canaux, masque 0x3", Conteneur::wav, 16, 4, 0x3, nullptr, 16 },
        { "WAV 16 bits stéréo, masque 0", Conteneur::wav, 16, 2, 0, nullptr, 16 },
        { "WAV 16 bits stéréo, masque 0x80000000", Conteneur::wav, 16, 2, 0x80000000u, nullptr, 16 },
        { "AIFF 16 bits stéréo", Conteneur::aiff, 16, 2, 0, nullptr, 16 },
        { "AIFF 24 bits mono", Conteneur::aiff, 24, 1, 0, nullptr, 24 },
        { "FLAC 16 bits stéréo", Conteneur::flac, 16, 2, 0, nullptr, 16 },
        { "FLAC 24 bits 6 canaux", Conteneur::flac, 24, 6, 0, nullptr, 24 },
    };

    // These settings must match the options passed with them below: the arrays count from 0 and
    // the options from 1, so elargir[2] goes with --elargir3 and mono[0] with --mono1.
    orvanel::Reglages large;
    large.elargir[2] = 50.0f;
    large.mono[0] = 30.0f;
    const orvanel::Reglages neutre;

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const juce::String extension = c.conteneur == Conteneur::wav ? ".wav" : c.conteneur == Conteneur::aiff ? ".aiff" : ".flac";
        const auto entree = aleatoires (c.bits, c.canaux, 48000, (unsigned) c.bits * 7 + (unsigned) c.canaux);

        if (c.conteneur == Conteneur::wav)
        {
            const auto octets = wav (c.bits, c.masque, entree, bext + liste);
            ASSERT_TRUE (fichier ("entree" + extension).replaceWithData (octets.data(), octets.size()));
        }
        else
        {
            ASSERT_TRUE (parJuce (fichier ("entree" + extension), c.conteneur, c.bits, entree));
        }

        // `reglages` is a reference so that the address comparison further down can recognise the
        // neutral render; a copy would never match.
        struct Rendu { const char* nom; const orvanel::Reglages& reglages; juce::StringArray options; };

        for (const auto& r : { Rendu { "neutre", neutre, {} }, Rendu { "élargi", large, { "--elargir3", "50", "--mono1", "30" } } })
        {
            SCOPED_TRACE (r.nom);
            auto arguments = juce::StringArray { "render", "entree" + extension, "sortie" + extension, "--quiet" };
            arguments.addArray (r.options);

            if (c.bitsDemandes != nullptr)
                arguments.addArray ({ "--bits", c.bitsDemandes });

            const auto execution = orvanel (arguments);
            ASSERT_EQ (execution.code, 0) << execution.erreurs;

            const auto sortie = relire (fichier ("sortie" + extension));
            EXPECT_EQ (sortie.bits, c.bitsSortie);
            EXPECT_FALSE (sortie.flottant);

            const auto voulu = attendu (entree, c.bits, c.bitsSortie, r.reglages);
            // Stops the test here if the channel count differs, before the loop indexes both
            // sides.
            ASSERT_EQ (sortie.echantillons.size(), voulu.size());

            for (size_t k = 0; k < voulu.size(); ++k)
            {
                SCOPED_TRACE ("canal " + std::to_string (k));
                EXPECT_EQ (sortie.echantillons[k], voulu[k]);
            }

            // Neutral and with the same depth: every sample as read.
            if (&r.reglages == &neutre && c.bitsDemandes == nullptr)
            {
                // Compares with the input itself, without going through the arithmetic of
                // `attendu`.
                EXPECT_EQ (sortie.echantillons, entree);
            }

            if (c.conteneur == Conteneur::wav)
            {
                EXPECT_EQ (masqueDe (fichier ("sortie" + extension)), c.masque);
                juce::MemoryBlock octets;
                fichier ("sortie" + extension).loadFileAsData (octets);
                const std::string texte (static_cast<const char*> (octets.getData()), octets.getSize());
                // Each chunk must be found whole, its name and size included.
                EXPECT_NE (texte.find (bext), std::string::npos);
                EXPECT_NE (texte.find (liste), std::string::npos);
            }
        }
    }
}

TEST_F (OutilFormats, FormatsQueLaSortieNePeutPasTenir)
{
    // A float or 32-bit integer input into AIFF or FLAC, an unknown extension:
    // one French line, nothing written.
    const auto octets = wav (32, 0x3, aleatoires (32, 2, 4800, 1), {});
    ASSERT_TRUE (fichier ("e32.wav").replaceWithData (octets.data(), octets.size()));
    // Nine channels with nine mask bits set, one more than FLAC's limit of eight.
    const auto neuf = wav (16, 0x1ff, aleatoires (16, 9, 4800, 2), {});
    ASSERT_TRUE (fichier ("e9.wav").replaceWithData (neuf.data(), neuf.size()));

    struct Cas { const char* nom; juce::StringArray arguments; int code; const char* message; };
    // Both inputs hold integers: the float case comes from --bits 32f. Without --bits the output
    // takes the input's depth, which is why e32.wav alone is enough to ask for 32 bits.
    const Cas cas[] {
        { "32 bits en AIFF", { "render", "e32.wav", "s.aiff" }, 1, "l'AIFF s'écrit en 8, 16 ou 24 bits" },
        { "32 bits en FLAC", { "render", "e32.wav", "s.flac" }, 1, "le FLAC s'écrit en 16 ou 24 bits" },
        { "flottants en FLAC", { "render", "e32.wav", "s.flac", "--bits", "32f" }, 1, "le FLAC s'écrit en 16 ou 24 bits" },
        { "MP3", { "render", "e32.wav", "s.mp3" }, 2, "donne-lui l'extension .wav, .aiff ou .flac" },
        { "Ogg", { "render", "e32.wav", "s.ogg" }, 2, "donne-lui l'extension .wav, .aiff ou .flac" },
        { "FLAC à 9 canaux", { "render", "e9.wav", "s.flac" }, 1, "ce format ne s'écrit pas avec 9 canaux en 16 bits à 48000 Hz" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto arguments = c.arguments;
        arguments.add ("--quiet");
        const auto r = orvanel (arguments);
        EXPECT_EQ (r.code, c.code);
        EXPECT_TRUE (r.erreurs.contains (essais::utf8 (c.message))) << r.erreurs;
        // Checked after each case, so a leftover file is blamed on the case that made it.
        seulement ({ "e32.wav", "e9.wav" });
    }
}
