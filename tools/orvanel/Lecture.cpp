/*
 * Opens inputs for the commands and reads their frames, turning a failed read into an error that
 * names the file. For the Auto proposal, ecouter fills a short capture through parMorceaux, and
 * proposer passes it to the analysis with the file's sample rate. Durations for progress are
 * summed separately, without refused sources.
 */
#include "Lecture.h"
#include "Texte.h"

#include "auto/AutoStereo.h"
#include "auto/Enregistrement.h"

namespace outil
{
namespace
{
    juce::AudioBuffer<float> ecouter (juce::AudioFormatReader& lecteur, const juce::File& fichier)
    {
        const double fs = lecteur.sampleRate;
        // At 48 kHz this is room for 288000 frames, and the two-second minimum below is 96000.
        juce::AudioBuffer<float> capture (lecteur.numChannels >= 2 ? 2 : 1, (int) std::ceil (6.0 * fs));
        int ecrits = 0;

        parMorceaux (lecteur, fichier, [&] (juce::AudioBuffer<float>& morceau, int n, juce::int64)
        {
            for (int debut = 0; debut < n && ecrits < capture.getNumSamples(); debut += BLOC)
            {
                // A view into the chunk, not a copy. The last block is shorter when n is not a
                // multiple of BLOC: 1200 frames give 512, 512 and 176.
                const juce::AudioBuffer<float> bloc (morceau.getArrayOfWritePointers(), morceau.getNumChannels(),
                                                     debut, std::min (BLOC, n - debut));
                ecrits += quilmet::autoreglage::enregistrer (bloc, capture, ecrits);
            }

            // False once the capture is full, which spares reading the rest of the file.
            return ecrits < capture.getNumSamples();
        });

        if (ecrits < (int) (2.0 * fs))
            echec (utf8 ("je n'ai rien entendu : il faut au moins deux secondes de son dans le fichier : ") + fichier.getFullPathName());

        // Cuts the unused tail and keeps the content, so the analysis does not take it for sound.
        capture.setSize (capture.getNumChannels(), ecrits, true);
        return capture;
    }

    [[noreturn]] void illisible (const juce::File& fichier)
    {
        echec (utf8 ("lecture impossible : le fichier est abîmé : ") + fichier.getFullPathName());
    }
}

void lire (juce::AudioFormatReader& lecteur, const juce::File& fichier, juce::AudioBuffer<float>& tampon, int n, juce::int64 position)
{
    if (! lecteur.read (&tampon, 0, n, position, true, true))
        illisible (fichier);
}

void lire (juce::AudioFormatReader& lecteur, const juce::File& fichier, Morceau& morceau, int n, juce::int64 position)
{
    if (! morceau.lire (lecteur, position, n))
        illisible (fichier);
}

Entree ouvrirPour (const juce::File& fichier, const OptionsLot& lot, const Noter& noter)
{
    auto entree = ouvrir (fichier);

    // Comes before the empty check, so a file cut down to no frames still gets its truncation
    // message before it fails.
    if (entree.tronquee())
    {
        if (lot.strict)
            echec (entree.avertissement() + " : " + fichier.getFullPathName());

        noter (entree.avertissement());
    }

    if (entree.lecteur->lengthInSamples <= 0)
        echec (utf8 ("aucun échantillon dans le fichier : ") + fichier.getFullPathName());

    return entree;
}

quilmet::autoreglage::Resultat proposer (juce::AudioFormatReader& lecteur, const juce::File& fichier)
{
    const auto resultat = orvanel::autostereo::proposerReglages (ecouter (lecteur, fichier), lecteur.sampleRate);

    if (resultat.erreur.isNotEmpty())
        echec (resultat.erreur + " : " + fichier.getFullPathName());

    return resultat;
}

double dureeTotale (const std::vector<Source>& sources)
{
    double total = 0.0;

    // A refused source may have no usable path. A file that fails to open adds 0 through duree.
    for (const auto& s : sources)
        if (s.refus.isEmpty())
            total += duree (s.fichier);

    return total;
}
}
