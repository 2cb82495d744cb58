// `orvanel render`: a file, or each file into a folder, through the plug-in's engine.

#include "Commandes.h"
#include "Lecture.h"
#include "Lot.h"
#include "Progression.h"
#include "SortieSure.h"
#include "Texte.h"

#include "engine/Moteur.h"
#include "processor/Parametres.h"

#include <algorithm>

namespace outil
{
namespace
{
    orvanel::Reglages reglagesDepuis (const std::map<juce::String, float>& valeurs)
    {
        using namespace orvanel::parametres;
        orvanel::Reglages r;

        for (const auto& [id, v] : valeurs)
        {
            const float ajuste = ajuster (id, v);

            for (int i = 0; i < NOMBRE_COUPES; ++i)
                if (id == idCoupe (i))
                    r.coupes[i] = ajuste;

            for (int b = 0; b < NOMBRE_BANDES; ++b)
            {
                if (id == idElargir (b)) r.elargir[b] = ajuste;
                if (id == idMono (b))    r.mono[b] = ajuste;
            }
        }

        return r;
    }

    /** Renders `entree`, opened as `source`, into `sortie`. */
    void rendreFichier (const juce::File& entree, Entree source, const juce::File& sortie, const OptionsRendu& options,
                        Progression& progression, const Noter& noter)
    {
        auto& lecteur = source.lecteur;
        const int canaux = (int) lecteur->numChannels;
        const double fs = lecteur->sampleRate;

        auto valeurs = options.reglages;

        if (options.autoReglage)
        {
            const auto proposition = proposer (*lecteur, entree);
            noter (proposition.texte);

            for (const auto& [id, v] : proposition.valeurs)
                valeurs[id] = v;
        }

        const auto reglages = reglagesDepuis (valeurs);
        const int bits = options.bits.value_or (lecteur->usesFloatingPointData ? 32 : juce::jmax (16, (int) lecteur->bitsPerSample));
        // In a batch the files keep the cores busy; one file alone overlaps its writing.
        const auto ecriture = options.dossierSortie.has_value() ? SortieSure::Ecriture::surPlace : SortieSure::Ecriture::enFond;
        SortieSure fichierSortie (sortie, entree, fs, (unsigned int) canaux, bits, ecriture);

        if (canaux == 1)
            noter (utf8 ("Piste mono : pas de stéréo à régler. Le fichier passe tel quel."));
        else if (canaux > 2)
            noter (juce::String (canaux) + utf8 (" canaux : seuls les deux premiers sont traités, les autres passent tels quels."));

        auto moteur = std::make_unique<orvanel::Moteur>();
        moteur->preparer (fs);

        // As in the plug-in's audio callback, whose output the render must equal.
        juce::ScopedNoDenormals sansDenormaux;

        parMorceaux (*lecteur, entree, [&] (juce::AudioBuffer<float>& morceau, int n, juce::int64)
        {
            if (canaux >= 2)
                for (int debut = 0; debut < n; debut += BLOC)
                    moteur->traiter (morceau.getWritePointer (0, debut), morceau.getWritePointer (1, debut),
                                     std::min (BLOC, n - debut), reglages);

            fichierSortie.ecrire (morceau, n);
            progression.avancer (n / fs);
            return true;
        });

        fichierSortie.terminer();
    }

    /** The output of each input in the folder, or why it cannot have one:
        decided before anything runs, so the same files fail whatever the
        number of threads. */
    std::vector<juce::String> preparerSorties (const OptionsRendu& options, std::vector<juce::File>& sorties)
    {
        const auto& entrees = options.entrees;
        std::vector<juce::String> refus (entrees.size());

        for (size_t i = 0; i < entrees.size(); ++i)
        {
            // The tool writes WAV, or FLAC for a FLAC input.
            const auto extension = entrees[i].hasFileExtension ("flac") ? ".flac" : ".wav";
            const auto nom = entrees[i].getFileNameWithoutExtension() + extension;
            sorties.push_back (options.dossierSortie->getChildFile (nom));
            const auto& s = sorties.back();

            if (std::find (entrees.begin(), entrees.end(), s) != entrees.end())
                refus[i] = utf8 ("la sortie remplacerait un fichier d'entrée : ") + s.getFullPathName();
            else if (std::find (sorties.begin(), sorties.end() - 1, s) != sorties.end() - 1)
                refus[i] = utf8 ("une autre entrée donne déjà cette sortie : ") + s.getFullPathName();
            else if (s.exists() && ! options.ecraser)
                refus[i] = utf8 ("la sortie existe déjà (--ecraser pour la remplacer) : ") + s.getFullPathName();
        }

        return refus;
    }
}

int rendre (const OptionsRendu& options)
{
    if (! options.dossierSortie.has_value())
    {
        // Opened before the progress line exists: a warning goes straight to stderr.
        const auto& entree = options.entrees.front();
        auto source = ouvrirPour (entree, options.lot, ecrireErreur);
        const auto& lecteur = *source.lecteur;
        Progression progression ((double) lecteur.lengthInSamples / lecteur.sampleRate, 0, options.lot.silencieux);
        rendreFichier (entree, std::move (source), options.sortie, options, progression,
                       [&progression] (const juce::String& texte) { progression.ecrire (texte); });
        return 0;
    }

    const auto& dossier = *options.dossierSortie;

    if (! dossier.isDirectory() && ! dossier.createDirectory())
        echec (utf8 ("impossible de créer le dossier de sortie : ") + dossier.getFullPathName());

    const double debut = maintenant();
    const auto& entrees = options.entrees;
    std::vector<juce::File> sorties;
    const auto refus = preparerSorties (options, sorties);
    std::vector<juce::String> echecs;

    {
        Progression progression (dureeTotale (entrees), (int) entrees.size(), options.lot.silencieux);

        echecs = enLot ((int) entrees.size(), options.lot.taches, [&] (int i)
        {
            const auto k = (size_t) i;
            const juce::ScopeGuard fin { [&progression] { progression.fichierTermine(); } };

            if (refus[k].isNotEmpty())
                echec (refus[k]);

            const auto noter = [&progression, nom = entrees[k].getFileName()] (const juce::String& texte)
            {
                progression.ecrire (nom + " : " + texte);
            };

            rendreFichier (entrees[k], ouvrirPour (entrees[k], options.lot, noter), sorties[k], options, progression, noter);
        });
    }

    return bilan (entrees, echecs, debut);
}
}
