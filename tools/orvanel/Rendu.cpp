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
#include <cstdint>

namespace outil
{
namespace
{
    // Builds the engine's settings from the ID-to-value map. A parameter missing from the map
    // keeps the default of orvanel::Reglages, and an ID that matches no cutoff or band is ignored
    // without an error.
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

    /** Renders `fichier`, opened as `entree`, into `sortie`. */
    void rendreFichier (const juce::File& fichier, Entree entree, const juce::File& sortie, Conteneur conteneur,
                        const OptionsRendu& options, Progression& progression, const Noter& noter)
    {
        auto& lecteur = *entree.lecteur;
        const int canaux = (int) lecteur.numChannels;
        const double fs = lecteur.sampleRate;

        // A copy for this file: the options are shared by the tasks of a batch, and one file's
        // automatic proposal must not reach another.
        auto valeurs = options.reglages;

        if (options.autoReglage)
        {
            const auto proposition = proposer (lecteur, fichier);
            noter (proposition.texte);

            // A proposed value replaces the one already held under that ID; the other settings
            // stay.
            for (const auto& [id, v] : proposition.valeurs)
                valeurs[id] = v;
        }

        const auto reglages = reglagesDepuis (valeurs);
        // Throws before an output is begun if the container cannot hold the format: a 32-bit input
        // going to FLAC without --bits fails here, leaving no temporary file.
        const auto format = formatDeSortie (conteneur, entree.format(), options.bits, sortie);

        // In a batch the files keep the cores busy; one file alone overlaps its writing.
        const auto ecriture = options.dossierSortie.has_value() ? SortieSure::Ecriture::surPlace : SortieSure::Ecriture::enFond;
        // Writes to a temporary file beside the target. If a later step throws, the destructor
        // removes it and a file already at the target is left as it was.
        SortieSure fichierSortie (sortie, conteneur, format, fs, (unsigned int) canaux, fichier, entree.entete, ecriture);

        if (canaux == 1)
            noter (utf8 ("Piste mono : pas de stéréo à régler. Le fichier passe tel quel."));
        else if (canaux > 2)
            noter (juce::String (canaux) + utf8 (" canaux : seuls les deux premiers sont traités, les autres passent tels quels."));

        // Made anew for this file, so no processing state passes from one file to the next or
        // between parallel tasks.
        auto moteur = std::make_unique<orvanel::Moteur>();
        moteur->preparer (fs);

        // As in the plug-in's audio callback, whose output the render must equal.
        juce::ScopedNoDenormals sansDenormaux;

        Morceau morceau (canaux, BLOC * BLOCS_PAR_LECTURE);
        std::vector<std::int32_t> echantillons;

        // `position` moves forward inside the body, right after the read. An input of zero length
        // skips the loop and still reaches terminer.
        for (juce::int64 position = 0; position < lecteur.lengthInSamples;)
        {
            const int n = (int) std::min<juce::int64> (BLOC * BLOCS_PAR_LECTURE, lecteur.lengthInSamples - position);
            lire (lecteur, fichier, morceau, n, position);
            position += n;

            // Reads are larger than what the engine takes at once, so n = 2 * BLOC + 10 frames
            // become calls of BLOC, BLOC and 10. Channels 0 and 1 are changed in place; mono skips
            // the engine but is still written below.
            if (canaux >= 2)
                for (int debut = 0; debut < n; debut += BLOC)
                    moteur->traiter (morceau.flottants.getWritePointer (0, debut), morceau.flottants.getWritePointer (1, debut),
                                     std::min (BLOC, n - debut), reglages);

            morceau.versSortie (format, echantillons);
            fichierSortie.ecrire (echantillons, n);
            // Counted in seconds, the unit of the progress total, so files of different sample
            // rates add up: 24000 frames at 48000 Hz count 0.5.
            progression.avancer (n / fs);
        }

        // Must come last: it waits for pending writes, completes the header and renames the
        // temporary file to the target. Without it the destructor would discard the render.
        fichierSortie.terminer();
    }

    /** The identities of the inputs that can be read. */
    std::vector<Identite> identites (const std::vector<Source>& entrees)
    {
        std::vector<Identite> ids;

        for (const auto& e : entrees)
            if (const auto id = e.refus.isEmpty() ? identite (e.fichier) : std::nullopt)
                ids.push_back (*id);

        return ids;
    }

    /** What may never be an output: a folder, a device, a FIFO, a socket
        (a usage error, before any work). */
    void sortieOrdinaire (const juce::File& sortie)
    {
        const auto n = nature (sortie);

        if (n == Nature::dossier)
            usage (utf8 ("la sortie est un dossier : ") + sortie.getFullPathName());

        if (n == Nature::autre)
            usage (utf8 ("la sortie n'est pas un fichier ordinaire : ") + sortie.getFullPathName());
    }

    // Compares identities, not paths. An output without an identity, such as one not created yet,
    // is not an input.
    bool estUneEntree (const juce::File& sortie, const std::vector<Identite>& entrees)
    {
        const auto id = identite (sortie);
        return id.has_value() && std::find (entrees.begin(), entrees.end(), *id) != entrees.end();
    }

    /** The output of each input in the folder, or why it cannot have one:
        decided before anything runs, so the same files fail whatever the
        number of threads. The same file is recognised by device and inode,
        whatever path (link, linked folder, hard link) names it. */
    std::vector<juce::String> preparerSorties (const OptionsRendu& options, std::vector<juce::File>& sorties)
    {
        const auto& entrees = options.entrees;
        // The root folder trims to an empty string, and the slash added below restores it.
        const auto dossier = options.dossierSortie->getFullPathName().trimCharactersAtEnd ("/");
        // Taken from the whole list first, so an output that would replace a later input is caught
        // too.
        const auto ids = identites (entrees);
        std::vector<juce::String> refus (entrees.size());

        for (size_t i = 0; i < entrees.size(); ++i)
        {
            // The tool writes WAV, or FLAC for a FLAC input; not getChildFile, for which "~x" is the home folder.
            if (entrees[i].refus.isNotEmpty())
            {
                // An empty place keeps sorties[i] in step with entrees[i], as the batch reads both
                // by the same index.
                sorties.emplace_back();
                refus[i] = entrees[i].refus;
                continue;
            }

            const auto& entree = entrees[i].fichier;
            const auto extension = entree.hasFileExtension ("flac") ? ".flac" : ".wav";
            // "prise.aiff" gives "prise.wav" and "prise.flac" keeps its name. `s` below refers to
            // this element and holds until the next push.
            sorties.push_back (juce::File (dossier + "/" + entree.getFileNameWithoutExtension() + extension));
            const auto& s = sorties.back();

            // Unlike the refusals below, which fail one file, this throws and stops the whole run.
            sortieOrdinaire (s);

            // The search for a duplicate leaves out the last element, which is `s` itself. With
            // a/x.wav then b/x.aiff, both giving x.wav, the second is refused.
            if (estUneEntree (s, ids))
                refus[i] = utf8 ("la sortie remplacerait un fichier d'entrée : ") + s.getFullPathName();
            else if (std::find (sorties.begin(), sorties.end() - 1, s) != sorties.end() - 1)
                refus[i] = utf8 ("une autre entrée donne déjà cette sortie : ") + s.getFullPathName();
            else if (nature (s) != Nature::absent && ! options.ecraser)
                refus[i] = utf8 ("la sortie existe déjà (--ecraser pour la remplacer) : ") + s.getFullPathName();
        }

        return refus;
    }
}

int rendre (const OptionsRendu& options)
{
    for (const auto& note : options.notes)
        ecrireErreur (note);

    if (! options.dossierSortie.has_value())
    {
        const auto& entree = options.entrees.front().fichier;
        const auto conteneur = conteneurDe (options.sortie);
        // Checked before the missing extension is reported, so a folder given as output gets the
        // message that fits it.
        sortieOrdinaire (options.sortie);

        if (! conteneur.has_value())
            usage (utf8 ("la sortie s'écrit en WAV, AIFF ou FLAC : donne-lui l'extension .wav, .aiff ou .flac : ") + options.sortie.getFullPathName());

        if (estUneEntree (options.sortie, identites (options.entrees)))
            usage (utf8 ("la sortie doit être un autre fichier que l'entrée : ") + options.sortie.getFullPathName());

        // Opened before the progress line exists: a warning goes straight to stderr.
        auto source = ouvrirPour (entree, options.lot, ecrireErreur);
        const auto& lecteur = *source.lecteur;
        // The duration is read before `source` is moved into rendreFichier.
        Progression progression ((double) lecteur.lengthInSamples / lecteur.sampleRate, 0, options.lot.silencieux);
        rendreFichier (entree, std::move (source), options.sortie, *conteneur, options, progression,
                       [&progression] (const juce::String& texte) { progression.ecrire (texte); });
        return 0;
    }

    const auto& dossier = *options.dossierSortie;
    const auto natureDossier = nature (dossier);

    if (natureDossier != Nature::dossier && natureDossier != Nature::absent)
        usage (utf8 ("--sortie attend un dossier : ") + dossier.getFullPathName());

    const double debut = maintenant();
    const auto& entrees = options.entrees;
    std::vector<juce::File> sorties;
    const auto refus = preparerSorties (options, sorties);

    // Created after preparerSorties, so a usage error thrown there leaves no new folder behind.
    if (natureDossier == Nature::absent && ! dossier.createDirectory())
        echec (utf8 ("impossible de créer le dossier de sortie : ") + dossier.getFullPathName());

    std::vector<juce::String> echecs;

    {
        // The inner block destroys the progress line before bilan prints its summary.
        Progression progression (dureeTotale (entrees), (int) entrees.size(), options.lot.silencieux);

        echecs = enLot ((int) entrees.size(), options.lot.taches, [&] (int i)
        {
            const auto k = (size_t) i;
            // Runs on an exception too, so a failed or refused file still counts as done.
            const juce::ScopeGuard fin { [&progression] { progression.fichierTermine(); } };

            // Thrown inside the task so that enLot records the reason at this file's index and
            // carries on with the others.
            if (refus[k].isNotEmpty())
                echec (refus[k]);

            const auto noter = [&progression, nom = entrees[k].nom] (const juce::String& texte)
            {
                progression.ecrire (nom + " : " + texte);
            };

            const auto& fichier = entrees[k].fichier;
            // Must agree with the extension chosen in preparerSorties, or the name would not match
            // the content.
            const auto conteneur = fichier.hasFileExtension ("flac") ? Conteneur::flac : Conteneur::wav;
            rendreFichier (fichier, ouvrirPour (fichier, options.lot, noter), sorties[k], conteneur, options, progression, noter);
        });
    }

    return bilan (entrees, echecs, debut);
}
}
