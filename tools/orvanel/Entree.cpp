#include "Entree.h"
#include "EnTete.h"
#include "Erreurs.h"
#include "FluxEntree.h"
#include "Texte.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace outil
{
namespace
{
    constexpr unsigned int CANAUX_MAX = 64;
    constexpr double FREQUENCE_MIN = 8000.0, FREQUENCE_MAX = 768000.0;

    /** The source stream with a few of its bytes replaced. */
    class FluxRetouche final : public juce::InputStream
    {
    public:
        FluxRetouche (std::unique_ptr<juce::InputStream> s, juce::int64 p, std::vector<juce::uint8> o)
            : source (std::move (s)), position (p), octets (std::move (o)) {}

        juce::int64 getTotalLength() override  { return source->getTotalLength(); }
        bool isExhausted() override            { return source->isExhausted(); }
        juce::int64 getPosition() override     { return source->getPosition(); }
        bool setPosition (juce::int64 p) override { return source->setPosition (p); }

        int read (void* destination, int n) override
        {
            const auto debut = source->getPosition();
            const int lus = source->read (destination, n);
            auto* d = static_cast<juce::uint8*> (destination);

            for (size_t i = 0; i < octets.size(); ++i)
            {
                const auto ici = position + (juce::int64) i - debut;

                if (ici >= 0 && ici < lus)
                    d[ici] = octets[i];
            }

            return lus;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        const juce::int64 position;
        const std::vector<juce::uint8> octets;
    };

    /** A FLAC stream whose sample count reads as unknown: the decoder then
        counts the samples by decoding the stream once, so its length is what
        the file really holds, whatever the header says. */
    std::unique_ptr<juce::InputStream> sansCompteFlac (std::unique_ptr<juce::InputStream> flux)
    {
        constexpr auto p = EnTete::POSITION_COMPTE_FLAC;
        juce::uint8 octet = 0;

        if (! flux->setPosition (p) || flux->read (&octet, 1) != 1 || ! flux->setPosition (0))
            return flux;

        // The high four bits of the first byte belong to the bit depth.
        return std::make_unique<FluxRetouche> (std::move (flux), p, std::vector<juce::uint8> { (juce::uint8) (octet & 0xf0), 0, 0, 0, 0 });
    }

    bool profondeurDefinie (const juce::AudioFormatReader& l)
    {
        const auto bits = l.bitsPerSample;
        const auto format = l.getFormatName();

        if (format.startsWithIgnoreCase ("FLAC"))
            return bits >= 4 && bits <= 32;

        if (format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF"))
            return l.usesFloatingPointData ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

        return true;   // a compressed format decodes to its own depth
    }

    /** With `compter`, a FLAC stream's samples are counted by decoding it. */
    Entree ouvrir (const juce::File& fichier, bool compter)
    {
        const auto chemin = fichier.getFullPathName();

        if (! fichier.existsAsFile())
            echec (utf8 ("fichier introuvable : ") + chemin);

        std::unique_ptr<juce::InputStream> flux (FluxEntree::ouvrir (fichier));

        if (! fichier.hasReadAccess() || flux == nullptr)
            echec (utf8 ("fichier illisible : ") + chemin);

        const auto entete = lireEnTete (*flux, fichier);

        // Large reads: the decoders ask for a few kilobytes at a time.
        flux = std::make_unique<juce::BufferedInputStream> (flux.release(), 1 << 20, true);

        if (entete.longueurVisible < flux->getTotalLength())
            flux = std::make_unique<juce::SubregionStream> (flux.release(), 0, entete.longueurVisible, true);

        if (compter && entete.famille == EnTete::Famille::flac && entete.echantillonsAnnonces != 0)
            flux = sansCompteFlac (std::move (flux));

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        Entree e;
        e.entete = entete;
        e.lecteur.reset (formats.createReaderFor (std::move (flux)));

        if (e.lecteur == nullptr)
            abime (fichier);

        auto& l = *e.lecteur;

        // JUCE reads the 16-bit channel field of WAV and AIFF as signed: 65535 arrives as 2^32 - 1.
        if (l.numChannels < 1 || l.numChannels > CANAUX_MAX)
            abime (fichier, juce::String (l.numChannels > 0xffff ? l.numChannels & 0xffff : l.numChannels) + " canaux");

        if (! (l.sampleRate >= FREQUENCE_MIN && l.sampleRate <= FREQUENCE_MAX))
            abime (fichier, utf8 ("fréquence de ") + juce::String (l.sampleRate, 0) + " Hz");

        if (! profondeurDefinie (l))
            abime (fichier, utf8 ("échantillons de ") + juce::String (l.bitsPerSample) + " bits");

        const auto octetsParTrame = (juce::int64) (l.numChannels * l.bitsPerSample / 8);

        // JUCE reads AIFF's unsigned 32-bit frame count as signed: 2^31 frames
        // or more arrive negative, and its reader would give only silence.
        // Such a file claims more than it can hold: what is there is read.
        if (l.lengthInSamples < 0 && entete.famille == EnTete::Famille::aiff)
        {
            e.annonces = l.lengthInSamples & 0xffffffff;
            l.lengthInSamples = entete.octetsPresents / octetsParTrame;
        }
        else
        {
            e.annonces = l.lengthInSamples;
        }

        juce::int64 presentes = l.lengthInSamples;

        if (entete.famille == EnTete::Famille::wav || entete.famille == EnTete::Famille::aiff)
            presentes = std::min (presentes, entete.octetsPresents / octetsParTrame);

        // JUCE's WAV reader stops at the end the RIFF header gives, which a
        // damaged header may put before the data: what the data chunk
        // announces is still what the file claims to hold.
        if (entete.famille == EnTete::Famille::wav)
            e.annonces = std::max (e.annonces, entete.octetsAnnonces / octetsParTrame);
        else if (compter && entete.famille == EnTete::Famille::flac && entete.echantillonsAnnonces != 0)
            e.annonces = (juce::int64) std::min<juce::uint64> (entete.echantillonsAnnonces, (juce::uint64) std::numeric_limits<juce::int64>::max());

        if (presentes < l.lengthInSamples)
            e.lecteur = std::make_unique<juce::AudioSubsectionReader> (e.lecteur.release(), 0, presentes, true);

        return e;
    }
}

FormatEchantillons Entree::format() const noexcept
{
    // A decoder's floats (Ogg) are written as 32-bit floats.
    return lecteur->usesFloatingPointData ? FormatEchantillons { 32, true } : FormatEchantillons { (int) lecteur->bitsPerSample, false };
}

juce::String Entree::avertissement() const
{
    const double fs = lecteur->sampleRate;
    return utf8 ("fichier tronqué : ") + virgule ((double) lecteur->lengthInSamples / fs, 1) + utf8 (" s lues sur ")
         + virgule ((double) annonces / fs, 1) + utf8 (" s annoncées");
}

Entree ouvrir (const juce::File& fichier)
{
    return ouvrir (fichier, true);
}

double duree (const juce::File& fichier)
{
    try
    {
        // For a progress bar: the announced length will do, without decoding a FLAC stream.
        const auto e = ouvrir (fichier, false);
        return (double) e.lecteur->lengthInSamples / e.lecteur->sampleRate;
    }
    catch (const ErreurTraitement&)
    {
        return 0.0;
    }
}
}
