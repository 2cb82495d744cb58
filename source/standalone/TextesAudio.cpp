/*
 * Turns the audio layer's English names and errors, and its raw numbers, into the French the
 * settings panel shows. Device names are cut into parts and looked up in a table, channel names
 * and errors are matched by pattern, and rates and buffer sizes share one way of grouping digits.
 * The functions keep no state. An unknown name passes through unchanged, but an unknown error gets
 * a general French sentence.
 */
#include "TextesAudio.h"

#include <cmath>

namespace orvanel::autonome::textes
{
namespace
{
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    struct Traduction
    {
        const char* anglais;
        const char* francais;   // UTF-8
    };

    // The framework's own entries (its ALSA code adds them when the system
    // does not list them), then the descriptions the system's sound library
    // and its plug-ins give their devices.
    constexpr Traduction NOMS[] {
        { "Default ALSA Output", "Sortie ALSA par défaut" },
        { "Default ALSA Input", "Entrée ALSA par défaut" },
        { "Pulseaudio output", "Sortie PulseAudio" },
        { "Pulseaudio input", "Entrée PulseAudio" },
        { "Default ALSA Output (currently PulseAudio Sound Server)", "Sortie ALSA par défaut (actuellement le serveur de son PulseAudio)" },
        { "Default Audio Device", "Périphérique audio par défaut" },
        { "Playback/recording through the PulseAudio sound server", "Lecture et enregistrement par le serveur de son PulseAudio" },
        { "PulseAudio Sound Server", "Serveur de son PulseAudio" },
        { "PipeWire Sound Server", "Serveur de son PipeWire" },
        { "JACK Audio Connection Kit", "JACK Audio Connection Kit" },
        { "Direct hardware device without any conversions", "Matériel direct, sans conversion" },
        { "Hardware device with all software conversions", "Matériel, avec conversions logicielles" },
        { "Direct sample mixing device", "Mixage direct des échantillons" },
        { "Direct sample snooping device", "Capture partagée des échantillons" },
        { "Front speakers", "Haut-parleurs avant" },
        { "Front output / input", "Sortie / entrée avant" },
        { "IEC958 (S/PDIF) Digital Audio Output", "Sortie audio numérique IEC958 (S/PDIF)" },
        { "HDMI Audio Output", "Sortie audio HDMI" },
        { "Rate Converter Plugin Using Libav/FFmpeg Library", "Conversion de fréquence (Libav/FFmpeg)" },
        { "Rate Converter Plugin Using Samplerate Library", "Conversion de fréquence (libsamplerate)" },
        { "Rate Converter Plugin Using Speex Resampler", "Conversion de fréquence (Speex)" },
        { "Open Sound System", "Open Sound System" },
    };

    // Matches a whole part, case included, apart from the spaces around it. An unknown part comes
    // back with its spaces, which the caller trims.
    juce::String traduire (const juce::String& partie)
    {
        for (const auto& t : NOMS)
            if (partie.trim() == t.anglais)
                return utf8 (t.francais);

        // The library names its surround outputs in one pattern:
        // "4.0 Surround output to Front and Rear speakers".
        if (partie.contains ("Surround output to"))
            return utf8 ("Sortie ") + partie.upToFirstOccurrenceOf (" ", false, false) + utf8 (" (son surround)");

        return partie;
    }

    /** A whole number with French thousands (a no-break space between them). */
    juce::String milliers (long long n)
    {
        auto chiffres = juce::String (n < 0 ? -n : n);

        // Goes from right to left, so that an inserted space does not shift the places still to
        // come: 1234567 is cut at 4, then at 1. Stopping before 0 keeps "512" from starting with a
        // space.
        for (int i = chiffres.length() - 3; i > 0; i -= 3)
            chiffres = chiffres.substring (0, i) + juce::String::charToString (0x00a0) + chiffres.substring (i);

        return (n < 0 ? "-" : "") + chiffres;
    }
}

juce::String nomPeripherique (const juce::String& nom)
{
    // The framework joins a description's lines with "; ".
    juce::StringArray parties;
    parties.addTokens (nom, ";", {});

    // "HDA Intel PCH; Front speakers" becomes "HDA Intel PCH; Haut-parleurs avant": each part is
    // translated alone, so a proper name does not hide a known description.
    for (auto& p : parties)
        p = traduire (p).trim();

    return parties.joinIntoString ("; ");
}

juce::String nomCanal (const juce::String& nom)
{
    // 8 is the length of "channel ". Only digits may follow: "channel 3" is translated, "channel
    // left" stays.
    if (nom.startsWith ("channel ") && nom.substring (8).containsOnly ("0123456789"))
        return "canal " + nom.substring (8);

    return nom;
}

// The first match wins. The results start in lower case and have no full stop, because the panel
// puts them after a colon and adds the stop. An empty message would get the last sentence, so the
// caller sorts out success first.
juce::String raisonPeripherique (const juce::String& erreur)
{
    if (erreur.contains ("is busy"))
        return utf8 ("il est occupé par un autre programme");

    if (erreur.contains ("is not available") || erreur.startsWith ("No such device"))
        return utf8 ("il n'est pas disponible (débranché ?)");

    if (erreur.contains ("PCM format") || erreur.contains ("configuration"))
        return utf8 ("il refuse ce format : essaie une autre fréquence ou un autre tampon");

    return utf8 ("il refuse de s'ouvrir ; un autre programme l'utilise peut-être");
}

juce::String frequence (double hz)
{
    return milliers (std::llround (hz)) + " Hz";
}

juce::String tampon (int echantillons, double hz)
{
    // 512 at 48000 Hz: 1000 * 512 / 48000 = 10.67, shown as "10,7". A rate of 0 gives "?" instead
    // of a division by zero.
    const auto ms = hz > 0.0 ? juce::String (1000.0 * echantillons / hz, 1).replaceCharacter ('.', ',') : juce::String ("?");
    return milliers (echantillons) + utf8 (echantillons == 1 ? " échantillon (" : " échantillons (") + ms + " ms)";
}
}
