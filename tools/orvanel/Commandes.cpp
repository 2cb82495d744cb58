/*
 * Carries out the tool's commands: analysing files, rendering them through the engine and listing
 * the factory presets. Both file commands open their input the same way and read audio through one
 * chunked reader, which hands consecutive pieces to a callback. A single file lets its error leave
 * the command, while a batch runs as numbered tasks whose errors are gathered by index and summed
 * up at the end. Tasks share the progress display and the ordered output; results go into slots
 * sized beforehand. The Auto proposal is computed from a short capture, then either reported or
 * merged into the render settings.
 */
#include "Commandes.h"
#include "Entree.h"
#include "Lot.h"
#include "Progression.h"
#include "SortieSure.h"

#include "auto/AutoStereo.h"
#include "auto/Enregistrement.h"
#include "engine/Moteur.h"
#include "processor/OrvanelProcessor.h"
#include "processor/Programmes.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>

namespace outil
{
namespace
{
    constexpr int BLOC = 512;                  // the plug-in's usual block, and the capture's
    // 128 blocks of 512 make chunks of 65536 samples. As this is a whole number of blocks, only
    // the last block of a file can be shorter than BLOC.
    constexpr int BLOCS_PAR_LECTURE = 128;

    juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }

    void ecrireLigne (const juce::String& texte) { std::cout << texte.toStdString() << '\n'; }

    /** Reads the whole file in large chunks: `fonction (morceau, n, position)`
        returns false to stop early. */
    template <typename Fonction>
    void parMorceaux (juce::AudioFormatReader& lecteur, const juce::File& fichier, Fonction&& fonction)
    {
        // One buffer serves for all chunks: a callback may change it in place but must not keep a
        // reference to its contents.
        juce::AudioBuffer<float> morceau ((int) lecteur.numChannels, BLOC * BLOCS_PAR_LECTURE);

        for (juce::int64 position = 0; position < lecteur.lengthInSamples;)
        {
            // A file of 100000 samples is read as 65536, then 34464. The minimum is taken in 64
            // bits, and the result fits an int because the buffer size bounds it.
            const int n = (int) std::min<juce::int64> (morceau.getNumSamples(), lecteur.lengthInSamples - position);

            if (! lecteur.read (&morceau, 0, n, position, true, true))
                echec (utf8 ("lecture impossible : le fichier est abîmé : ") + fichier.getFullPathName());

            // Moved on before the call, so the callback receives the position just after its
            // chunk.
            position += n;

            if (! fonction (morceau, n, position))
                return;
        }
    }

    /** Listens to the file as the Auto setting listens to playback: silent
        blocks are skipped, six seconds of sound at most. */
    juce::AudioBuffer<float> ecouter (juce::AudioFormatReader& lecteur, const juce::File& fichier)
    {
        const double fs = lecteur.sampleRate;
        // Mono stays mono, and anything wider is captured from two channels. At 44100 Hz the six
        // seconds are 264600 samples.
        juce::AudioBuffer<float> capture (lecteur.numChannels >= 2 ? 2 : 1, (int) std::ceil (6.0 * fs));
        int ecrits = 0;

        parMorceaux (lecteur, fichier, [&] (juce::AudioBuffer<float>& morceau, int n, juce::int64)
        {
            for (int debut = 0; debut < n && ecrits < capture.getNumSamples(); debut += BLOC)
            {
                // This buffer refers to the chunk's own samples, without a copy, so it is valid
                // only while `morceau` holds this chunk.
                const juce::AudioBuffer<float> bloc (morceau.getArrayOfWritePointers(), morceau.getNumChannels(),
                                                     debut, std::min (BLOC, n - debut));
                // The return value is the number of samples added, and it sets where the next
                // block is written.
                ecrits += quilmet::autoreglage::enregistrer (bloc, capture, ecrits);
            }

            // Ends the reading as soon as the capture is full; the rest of a long file is not read
            // for the proposal.
            return ecrits < capture.getNumSamples();
        });

        // The threshold counts captured samples, not the length of the file: at 48000 Hz it is
        // 96000. A long file that is mostly silent can fall short of it.
        if (ecrits < (int) (2.0 * fs))
            echec (utf8 ("je n'ai rien entendu : il faut au moins deux secondes de son dans le fichier : ") + fichier.getFullPathName());

        // Cuts off the unused end while keeping the content, so that the proposal is not computed
        // over samples nobody wrote.
        capture.setSize (capture.getNumChannels(), ecrits, true);
        return capture;
    }

    // Turns an error reported in the result into a failure that names the file, so callers can use
    // what they get without testing it.
    quilmet::autoreglage::Resultat proposer (juce::AudioFormatReader& lecteur, const juce::File& fichier)
    {
        const auto resultat = orvanel::autostereo::proposerReglages (ecouter (lecteur, fichier), lecteur.sampleRate);

        if (resultat.erreur.isNotEmpty())
            echec (resultat.erreur + " : " + fichier.getFullPathName());

        return resultat;
    }

    // Seconds on a running counter, not a time of day: only the difference between two calls means
    // something.
    double maintenant() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

    // Numbers are shown with a decimal comma: 3.14159 with one decimal gives "3,1".
    juce::String virgule (double valeur, int decimales)
    {
        return juce::String (valeur, decimales).replaceCharacter ('.', ',');
    }

    juce::String texteValeur (const juce::String& id, float valeur)
    {
        return id.startsWith ("coupe") ? OrvanelProcessor::texteHz (valeur) : juce::String (juce::roundToInt (valeur)) + " %";
    }

    // Converts values keyed by parameter id into the engine's structure. Parameters missing from
    // the map keep the defaults of `Reglages`, and an id that matches nothing is ignored.
    orvanel::Reglages reglagesDepuis (const std::map<juce::String, float>& valeurs)
    {
        using namespace orvanel::parametres;
        orvanel::Reglages r;

        for (const auto& [id, v] : valeurs)
        {
            // Each value goes through `ajuster` before it is stored, whether it comes from the
            // command line or from the Auto proposal.
            const float ajuste = ajuster (id, v);

            for (int i = 0; i < NOMBRE_COUPES; ++i)
                if (id == idCoupe (i))
                    r.coupes[i] = ajuste;

            // One id matches a single slot at most, so going through all the bands costs a few
            // comparisons and needs no parsing of the id.
            for (int b = 0; b < NOMBRE_BANDES; ++b)
            {
                if (id == idElargir (b)) r.elargir[b] = ajuste;
                if (id == idMono (b))    r.mono[b] = ajuste;
            }
        }

        return r;
    }

    /** What `analyse` finds in one file. */
    struct Analyse
    {
        quilmet::autoreglage::Resultat proposition;
        orvanel::autostereo::Mesure mesure;
    };

    using Noter = std::function<void (const juce::String&)>;

    /** Opens a file; a truncated one is an error with --strict, else a warning. */
    Entree ouvrirPour (const juce::File& fichier, const OptionsLot& lot, const Noter& noter)
    {
        auto entree = ouvrir (fichier);

        if (entree.tronquee())
        {
            if (lot.strict)
                echec (entree.avertissement() + " : " + fichier.getFullPathName());

            // The warning goes through the caller's function, because a batch has to print it by
            // way of the progress display.
            noter (entree.avertissement());
        }

        return entree;
    }

    // The proposal and the measurement cover different audio: at most six seconds of sound for the
    // first, the entire file for the second.
    Analyse analyserFichier (const juce::File& fichier, const OptionsLot& lot, const Noter& noter)
    {
        auto entree = ouvrirPour (fichier, lot, noter);
        auto& lecteur = *entree.lecteur;

        Analyse a;
        a.proposition = proposer (lecteur, fichier);

        // The whole file is measured at once.
        if (lecteur.lengthInSamples > std::numeric_limits<int>::max())
            echec (utf8 ("fichier trop long pour être mesuré en entier : ") + fichier.getFullPathName());

        // Narrowing the length to int relies on the check above. Memory grows with the file: ten
        // minutes of stereo at 48000 Hz take 57.6 million floats, about 230 MB.
        juce::AudioBuffer<float> tout ((int) lecteur.numChannels, (int) lecteur.lengthInSamples);

        if (! lecteur.read (&tout, 0, tout.getNumSamples(), 0, true, true))
            echec (utf8 ("lecture impossible : le fichier est abîmé : ") + fichier.getFullPathName());

        a.mesure = orvanel::autostereo::mesurer (tout, lecteur.sampleRate, 0);
        return a;
    }

    // The three top-level keys, "texte", "valeurs" and "bandes", are what a batch later copies
    // next to each file's name.
    juce::var enJson (const Analyse& a)
    {
        auto* valeurs = new juce::DynamicObject();
        for (const auto& [id, v] : a.proposition.valeurs)
            valeurs->setProperty (id, v);

        juce::Array<juce::var> bandes;
        for (int k = 0; k < 4; ++k)
        {
            // The var built at the end of the loop body takes ownership of this object.
            auto* bande = new juce::DynamicObject();
            bande->setProperty ("nom", utf8 (orvanel::NOMS_BANDES[k]));
            bande->setProperty ("rapportDb", a.mesure.rapportDb[k]);
            bande->setProperty ("part", a.mesure.part[k]);
            bandes.add (juce::var (bande));
        }

        auto* racine = new juce::DynamicObject();
        racine->setProperty ("texte", a.proposition.texte);
        racine->setProperty ("valeurs", juce::var (valeurs));
        racine->setProperty ("bandes", bandes);
        return juce::var (racine);
    }

    // Three parts: the proposal's sentence, one line for each proposed setting, then a table of
    // the four bands.
    juce::StringArray enTexte (const Analyse& a)
    {
        juce::StringArray lignes { a.proposition.texte, juce::String(), utf8 ("Réglages proposés") };
        const auto& noms = orvanel::parametres::noms();

        for (size_t i = 0; i < a.proposition.valeurs.size(); ++i)
        {
            const auto& [id, v] = a.proposition.valeurs[i];
            // The name is looked up by index, not by id, so it is right only while the proposal
            // follows the order of `noms()`.
            lignes.add ("  " + id.paddedRight (' ', 10) + texteValeur (id, v).paddedRight (' ', 10) + noms[(int) i]);
        }

        lignes.add ({});
        lignes.add (utf8 ("Fichier entier     côté/milieu   part de l'énergie"));

        for (int k = 0; k < 4; ++k)
        {
            // Very low ratios stand for a band without side signal and are put into words; the
            // threshold concerns the display, not the JSON.
            const auto rapport = a.mesure.rapportDb[k] <= -300.0 ? utf8 ("sans côté") : virgule (a.mesure.rapportDb[k], 1) + " dB";
            lignes.add ("  " + utf8 (orvanel::NOMS_BANDES[k]).paddedRight (' ', 17) + rapport.paddedRight (' ', 14)
                        + virgule (100.0 * a.mesure.part[k], 1) + " %");
        }

        return lignes;
    }

    /** Prints the files' blocks in input order, each as soon as it and all
        before it are done, whatever order the threads finish in. */
    class SortieEnOrdre
    {
    public:
        explicit SortieEnOrdre (size_t nombre) : blocs (nombre) {}

        void poser (size_t i, juce::String bloc)
        {
            // Covers both the slots and the printing, so that blocks come out whole and `suivant`
            // moves under one thread at a time.
            const std::lock_guard<std::mutex> garde (verrou);
            blocs[i] = std::move (bloc);

            // Prints the longest finished run from `suivant` on. With 0 and 2 done, it stops at 1;
            // once 1 arrives, 1 and 2 are printed together.
            for (; suivant < blocs.size() && blocs[suivant].has_value(); ++suivant)
                if (blocs[suivant]->isNotEmpty())
                    std::cout << blocs[suivant]->toStdString() << std::flush;
        }

    private:
        std::mutex verrou;
        // No value means the file is still being worked on; an empty string means it is done with
        // nothing to print.
        std::vector<std::optional<juce::String>> blocs;
        size_t suivant = 0;
    };

    /** Renders one file into `sortie`; notes go through `progression`, after `prefixe`. */
    void rendreFichier (const juce::File& entree, const juce::File& sortie, const OptionsRendu& options,
                        Progression& progression, const juce::String& prefixe)
    {
        const auto noter = [&] (const juce::String& texte) { progression.ecrire (prefixe + texte); };
        auto source = ouvrirPour (entree, options.lot, noter);
        auto& lecteur = source.lecteur;
        const int canaux = (int) lecteur->numChannels;
        const double fs = lecteur->sampleRate;

        // A copy, because the options are shared by the tasks of a batch and the Auto proposal of
        // one file must not reach another.
        auto valeurs = options.reglages;

        if (options.autoReglage)
        {
            const auto proposition = proposer (*lecteur, entree);
            noter (proposition.texte);

            // The proposal wins over a value already present for the same id; ids it does not
            // mention keep what the options gave.
            for (const auto& [id, v] : proposition.valeurs)
                valeurs[id] = v;
        }

        const auto reglages = reglagesDepuis (valeurs);
        // An explicit choice comes first. Otherwise floating-point input gives 32 bits, and
        // integer input keeps its depth with a floor of 16: 8 becomes 16, 24 stays 24.
        const int bits = options.bits.value_or (lecteur->usesFloatingPointData ? 32 : juce::jmax (16, (int) lecteur->bitsPerSample));
        // In a batch the files keep the cores busy; one file alone overlaps its writing.
        const auto ecriture = options.dossierSortie.has_value() ? SortieSure::Ecriture::surPlace : SortieSure::Ecriture::enFond;
        // Created after the proposal, so a file with too little sound fails before its output is
        // begun.
        SortieSure fichierSortie (sortie, entree, fs, (unsigned int) canaux, bits, ecriture);

        if (canaux == 1)
            noter (utf8 ("Piste mono : pas de stéréo à régler. Le fichier passe tel quel."));
        else if (canaux > 2)
            noter (juce::String (canaux) + utf8 (" canaux : seuls les deux premiers sont traités, les autres passent tels quels."));

        // One engine for the whole file: it must be prepared with the file's rate before the first
        // block, then kept from chunk to chunk so that its processing runs on without a break.
        auto moteur = std::make_unique<orvanel::Moteur>();
        moteur->preparer (fs);

        // As in the plug-in's audio callback, whose output the render must equal.
        juce::ScopedNoDenormals sansDenormaux;

        parMorceaux (*lecteur, entree, [&] (juce::AudioBuffer<float>& morceau, int n, juce::int64)
        {
            // Works in place on the first two channels, in blocks of BLOC samples at most. A mono
            // chunk skips this and is written as it was read.
            if (canaux >= 2)
                for (int debut = 0; debut < n; debut += BLOC)
                    moteur->traiter (morceau.getWritePointer (0, debut), morceau.getWritePointer (1, debut),
                                     std::min (BLOC, n - debut), reglages);

            // Writes all channels of the chunk, including those the engine did not touch. It must
            // follow the processing, which changes the same buffer.
            fichierSortie.ecrire (morceau, n);
            // Progress is counted in seconds of audio, the same unit as the totals given to
            // `Progression`.
            progression.avancer (n / fs);
            return true;
        });

        // Reached once the whole file has been read and written, since the callback does not stop
        // early and a read error leaves before this point.
        fichierSortie.terminer();
    }

    double dureeTotale (const std::vector<juce::File>& fichiers)
    {
        double total = 0.0;

        for (const auto& f : fichiers)
            total += duree (f);

        return total;
    }

    /** The output of each input in the folder, or why it cannot have one:
        decided before anything runs, so the same files fail whatever the
        number of threads. */
    std::vector<juce::String> preparerSorties (const OptionsRendu& options, std::vector<juce::File>& sorties)
    {
        const auto& entrees = options.entrees;
        // An empty string means the input may be rendered; the indices follow the inputs.
        std::vector<juce::String> refus (entrees.size());

        for (size_t i = 0; i < entrees.size(); ++i)
        {
            // The tool writes WAV, or FLAC for a FLAC input.
            const auto extension = entrees[i].hasFileExtension ("flac") ? ".flac" : ".wav";
            // Inputs that differ only by extension can meet here: "a.wav" and "a.aiff" both give
            // "a.wav".
            const auto nom = entrees[i].getFileNameWithoutExtension() + extension;
            // One output is added for each input, even when it is refused, so both lists keep the
            // same indices.
            sorties.push_back (options.dossierSortie->getChildFile (nom));
            const auto& s = sorties.back();

            // Compared with all inputs, not just this one: rendering one file must not overwrite
            // another that is still to be read. Allowing overwriting does not lift this refusal.
            if (std::find (entrees.begin(), entrees.end(), s) != entrees.end())
                refus[i] = utf8 ("la sortie remplacerait un fichier d'entrée : ") + s.getFullPathName();
            else if (std::find (sorties.begin(), sorties.end() - 1, s) != sorties.end() - 1)
                refus[i] = utf8 ("une autre entrée donne déjà cette sortie : ") + s.getFullPathName();
            else if (s.exists() && ! options.ecraser)
                refus[i] = utf8 ("la sortie existe déjà (--ecraser pour la remplacer) : ") + s.getFullPathName();
        }

        return refus;
    }

    // Prints the summary and gives the exit status: 1 as soon as one file failed, otherwise 0.
    int bilan (const std::vector<juce::File>& fichiers, const std::vector<juce::String>& echecs, double debut)
    {
        resumer (fichiers, echecs, maintenant() - debut);
        return std::any_of (echecs.begin(), echecs.end(), [] (const juce::String& e) { return e.isNotEmpty(); }) ? 1 : 0;
    }
}

//==============================================================================
int analyser (const OptionsAnalyse& options)
{
    if (! options.plusieurs)
    {
        // The notes go to the error stream, so that the standard output holds the result and
        // nothing else.
        const auto a = analyserFichier (options.entrees.front(), options.lot, [] (const juce::String& texte)
        {
            std::cerr << texte.toStdString() << '\n';
        });

        if (options.json)
            ecrireLigne (juce::JSON::toString (enJson (a), true));
        else
            ecrireLigne (enTexte (a).joinIntoString ("\n"));

        return 0;
    }

    const auto& fichiers = options.entrees;
    const double debut = maintenant();
    // One slot for each file, allocated before the tasks start. Each task writes its own, so this
    // vector needs no lock.
    std::vector<juce::var> resultats (fichiers.size());
    SortieEnOrdre sortie (fichiers.size());
    std::vector<juce::String> echecs;

    {
        // The enclosing block ends the progress display before the JSON and the summary are
        // printed.
        Progression progression (dureeTotale (fichiers), (int) fichiers.size(), options.lot.silencieux);

        echecs = enLot ((int) fichiers.size(), options.lot.taches, [&] (int i)
        {
            const auto k = (size_t) i;
            const auto& f = fichiers[k];
            // Must be declared before the guard below, which reads it when the task ends.
            juce::String bloc;

            // Whatever happens, the file's place in the output is settled.
            const juce::ScopeGuard fin { [&]
            {
                // Done in the guard, so a file that fails still counts for its full duration and
                // the total can be reached.
                progression.avancer (duree (f));
                progression.fichierTermine();
                sortie.poser (k, bloc);
            } };

            const auto a = analyserFichier (f, options.lot, [&] (const juce::String& texte)
            {
                progression.ecrire (f.getFileName() + " : " + texte);
            });

            // In JSON mode `bloc` stays empty: the results are kept and written as one array once
            // all files are done.
            if (options.json)
                resultats[k] = enJson (a);
            else
                bloc = "== " + f.getFileName() + " ==\n" + enTexte (a).joinIntoString ("\n") + "\n\n";
        });
    }

    if (options.json)
    {
        juce::Array<juce::var> tableau;

        for (size_t i = 0; i < fichiers.size(); ++i)
        {
            auto* objet = new juce::DynamicObject();
            objet->setProperty ("fichier", fichiers[i].getFullPathName());

            // A failed file has no result object, so its error must be tested before the
            // properties are read. The entry then holds just the path and the error.
            if (echecs[i].isNotEmpty())
                objet->setProperty ("erreur", echecs[i]);
            else
                for (const auto& p : resultats[i].getDynamicObject()->getProperties())
                    objet->setProperty (p.name, p.value);

            tableau.add (juce::var (objet));
        }

        ecrireLigne (juce::JSON::toString (tableau, true));
    }

    // Failures do not stop the batch; they show in the summary and in the returned status.
    return bilan (fichiers, echecs, debut);
}

int rendre (const OptionsRendu& options)
{
    if (! options.dossierSortie.has_value())
    {
        const auto& entree = options.entrees.front();
        // A single file is followed by its duration alone, with a file count of 0.
        Progression progression (duree (entree), 0, options.lot.silencieux);
        rendreFichier (entree, options.sortie, options, progression, {});
        return 0;
    }

    const auto& dossier = *options.dossierSortie;

    // An existing folder is accepted as it is. Failing here ends the command before any file is
    // opened.
    if (! dossier.isDirectory() && ! dossier.createDirectory())
        echec (utf8 ("impossible de créer le dossier de sortie : ") + dossier.getFullPathName());

    const double debut = maintenant();
    const auto& entrees = options.entrees;
    std::vector<juce::File> sorties;
    // Fills `sorties` as well, and must be complete before the tasks read both lists by index.
    const auto refus = preparerSorties (options, sorties);
    std::vector<juce::String> echecs;

    {
        Progression progression (dureeTotale (entrees), (int) entrees.size(), options.lot.silencieux);

        echecs = enLot ((int) entrees.size(), options.lot.taches, [&] (int i)
        {
            const auto k = (size_t) i;
            // Counts the file as finished on each way out of the task, including the refusal just
            // below.
            const juce::ScopeGuard fin { [&progression] { progression.fichierTermine(); } };

            // Thrown before the render starts, so a refused output is not touched. The message
            // ends up in `echecs` beside those of real processing errors.
            if (refus[k].isNotEmpty())
                throw ErreurTraitement (refus[k].toStdString());

            rendreFichier (entrees[k], sorties[k], options, progression, entrees[k].getFileName() + " : ");
        });
    }

    return bilan (entrees, echecs, debut);
}

int presets()
{
    using namespace orvanel::parametres;
    ecrireLigne (utf8 ("Préréglages d'usine : orvanel render ENTREE SORTIE --preset \"NOM\""));
    ecrireLigne ({});

    // The column widths here, 20 for the name, 8 for a "coupe" and 10 for the others, have to
    // match those of the preset lines below.
    juce::String entete = utf8 ("Nom").paddedRight (' ', 20);
    for (const auto& id : ids())
        entete += id.paddedRight (' ', id.startsWith ("coupe") ? 8 : 10);

    ecrireLigne (entete.trimEnd());

    for (const auto& p : orvanel::programmes::USINE)
    {
        auto ligne = orvanel::programmes::nom (p).paddedRight (' ', 20);

        // `valeurs` and `ids()` are read with the same index, so a preset must store its values in
        // the order of the ids. Values are rounded to whole numbers for display.
        for (int i = 0; i < NOMBRE; ++i)
            ligne += juce::String (juce::roundToInt (p.valeurs[i])).paddedRight (' ', ids()[i].startsWith ("coupe") ? 8 : 10);

        // Removes the padding after the last column, as is done for the header.
        ecrireLigne (ligne.trimEnd());
    }

    ecrireLigne ({});
    ecrireLigne (utf8 ("coupe : limites entre les bandes en Hz ; elargir et mono : en %, bande par bande, de la plus grave à la plus aiguë."));
    return 0;
}
}
