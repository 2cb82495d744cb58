// `orvanel analyse`: the Auto proposal and the band measurements of each file.

#include "Commandes.h"
#include "Lecture.h"
#include "Lot.h"
#include "Progression.h"
#include "Texte.h"

#include "auto/AutoStereo.h"
#include "link/Objet.h"
#include "processor/OrvanelProcessor.h"

#include <cmath>
#include <mutex>
#include <optional>

namespace outil
{
namespace
{
    juce::String texteValeur (const juce::String& id, float valeur)
    {
        return id.startsWith ("coupe") ? OrvanelProcessor::texteHz (valeur) : juce::String (juce::roundToInt (valeur)) + " %";
    }

    /** Two decimals, and "0,00" rather than "-0,00" for a band that is
        uncorrelated but for a hair. */
    juce::String texteCorrelation (double c)
    {
        // A correlation of -0.003 becomes -0.3, which rounds to -0.0; that compares equal to 0.0,
        // so the line below replaces it with a plain zero.
        const double arrondi = std::round (c * 100.0) / 100.0;
        return virgule (arrondi == 0.0 ? 0.0 : arrondi, 2);
    }

    /** What `analyse` finds in one file. */
    struct Analyse
    {
        quilmet::autoreglage::Resultat proposition;
        orvanel::autostereo::Mesure mesure;
        double secondes = 0.0;      // of audio read
    };

    // Takes two passes over one reader: the proposal first, then the band measurements. Messages
    // raised while opening go to `noter`, so the caller decides how they reach the terminal.
    Analyse analyserFichier (const juce::File& fichier, const OptionsLot& lot, const Noter& noter)
    {
        auto entree = ouvrirPour (fichier, lot, noter);
        auto& lecteur = *entree.lecteur;

        Analyse a;
        a.proposition = proposer (lecteur, fichier);

        // The whole file is measured chunk by chunk: memory does not grow with its length.
        orvanel::autostereo::Mesureur mesureur (lecteur.sampleRate, 0);

        parMorceaux (lecteur, fichier, [&mesureur] (juce::AudioBuffer<float>& morceau, int n, juce::int64)
        {
            mesureur.ajouter (morceau, n);
            return true;
        });

        a.mesure = mesureur.resultat();
        // Taken from the reader's length, not from the chunks measured: 480000 samples at 48000 Hz
        // give 10 seconds.
        a.secondes = (double) lecteur.lengthInSamples / lecteur.sampleRate;
        return a;
    }

    juce::var enJson (const Analyse& a)
    {
        // The raw DynamicObject pointers are reference-counted: the juce::var that wraps each one
        // below becomes its owner, so nothing is deleted by hand.
        auto* valeurs = new juce::DynamicObject();
        for (const auto& [id, v] : a.proposition.valeurs)
            valeurs->setProperty (id, v);

        juce::Array<juce::var> bandes;
        for (int k = 0; k < 4; ++k)
        {
            auto* bande = new juce::DynamicObject();
            bande->setProperty ("nom", utf8 (orvanel::NOMS_BANDES[k]));
            bande->setProperty ("rapportDb", a.mesure.rapportDb[k]);
            bande->setProperty ("part", a.mesure.part[k]);
            bande->setProperty ("correlation", a.mesure.correlation[k]);
            bandes.add (juce::var (bande));
        }

        auto* racine = new juce::DynamicObject();
        racine->setProperty ("texte", a.proposition.texte);
        racine->setProperty ("valeurs", juce::var (valeurs));
        racine->setProperty ("bandes", bandes);
        return juce::var (racine);
    }

    juce::StringArray enTexte (const Analyse& a)
    {
        juce::StringArray lignes { a.proposition.texte, juce::String(), utf8 ("Réglages proposés") };
        const auto& noms = orvanel::parametres::noms();

        for (size_t i = 0; i < a.proposition.valeurs.size(); ++i)
        {
            // The label is paired with the value by position, not by id, so the proposal must list
            // its values in the order of orvanel::parametres::noms().
            const auto& [id, v] = a.proposition.valeurs[i];
            lignes.add ("  " + id.paddedRight (' ', 10) + texteValeur (id, v).paddedRight (' ', 10) + noms[(int) i]);
        }

        lignes.add ({});
        lignes.add (utf8 ("Fichier entier     côté/milieu   part de l'énergie   corrélation"));

        for (int k = 0; k < 4; ++k)
        {
            const auto rapport = a.mesure.rapportDb[k] <= -300.0 ? utf8 ("sans côté") : virgule (a.mesure.rapportDb[k], 1) + " dB";
            // The widths follow the heading above: 2 + 17 characters for the band, 14 for the
            // ratio, 20 for the share. The share is held as a fraction, so 0.25 is shown as 25 %.
            lignes.add ("  " + utf8 (orvanel::NOMS_BANDES[k]).paddedRight (' ', 17) + rapport.paddedRight (' ', 14)
                        + (virgule (100.0 * a.mesure.part[k], 1) + " %").paddedRight (' ', 20)
                        + texteCorrelation (a.mesure.correlation[k]));
        }

        return lignes;
    }

    /** Prints the files' blocks in input order, each as soon as it and all
        before it are done, whatever order the threads finish in. */
    class SortieEnOrdre
    {
    public:
        explicit SortieEnOrdre (size_t nombre) : blocs (nombre) {}

        // Called once per file, from any thread. If file 2 finishes first its block waits; file 0
        // then prints alone, and file 1 releases both itself and file 2. The lock is held while
        // printing, so blocks never mix.
        void poser (size_t i, juce::String bloc)
        {
            const std::lock_guard<std::mutex> garde (verrou);
            blocs[i] = std::move (bloc);

            // An empty block still counts as done, which is what lets the files after a failed one
            // come out; only an unset optional stops the loop.
            for (; suivant < blocs.size() && blocs[suivant].has_value(); ++suivant)
                if (blocs[suivant]->isNotEmpty())
                    std::cout << blocs[suivant]->toStdString() << std::flush;
        }

    private:
        std::mutex verrou;
        // Unset until the file is done, then its text, possibly empty.
        std::vector<std::optional<juce::String>> blocs;
        // Index of the first block not yet released; it only grows.
        size_t suivant = 0;
    };
}

int analyser (const OptionsAnalyse& options)
{
    // The link's JSON writer: valid JSON whatever a file name holds, and no
    // control character for the terminal.
    const auto json = [] (const juce::var& v) { return quilmet::reseau::texteJson (v, quilmet::reseau::Echappement::terminal); };

    // A single file gives a bare JSON object or an untitled text, whereas several give an array or
    // titled blocks.
    if (! options.plusieurs)
    {
        const auto a = analyserFichier (options.entrees.front().fichier, options.lot, ecrireErreur);

        if (options.json)
            ecrireLigne (json (enJson (a)));
        else
            ecrireLigne (enTexte (a).joinIntoString ("\n"));

        return 0;
    }

    const auto& sources = options.entrees;
    const double debut = maintenant();
    // Sized before the threads start, and each task writes only its own slot, so no lock is
    // needed.
    std::vector<juce::var> resultats (sources.size());
    SortieEnOrdre sortie (sources.size());
    std::vector<juce::String> echecs;

    {
        // The enclosing block ends the progress display before the JSON array or the summary is
        // written.
        Progression progression (dureeTotale (sources), (int) sources.size(), options.lot.silencieux);

        echecs = enLot ((int) sources.size(), options.lot.taches, [&] (int i)
        {
            const auto k = (size_t) i;
            const auto& source = sources[k];
            // Declared before the guard, so it is still alive when the guard runs at the end of
            // the task. It stays empty on failure and in JSON mode, where nothing is printed until
            // the whole array is ready.
            juce::String bloc;

            // Whatever happens, the file's place in the output is settled.
            const juce::ScopeGuard fin { [&]
            {
                progression.fichierTermine();
                sortie.poser (k, bloc);
            } };

            if (source.refus.isNotEmpty())
                echec (source.refus);

            // Messages pass through the progress display, prefixed with the file's name since
            // several files may be in progress at once.
            const auto a = analyserFichier (source.fichier, options.lot, [&] (const juce::String& texte)
            {
                progression.ecrire (source.nom + " : " + texte);
            });

            // Progress moves by the file's whole duration, in one step, after both passes are
            // finished.
            progression.avancer (a.secondes);

            if (options.json)
                resultats[k] = enJson (a);
            else
                bloc = "== " + source.nom + " ==\n" + enTexte (a).joinIntoString ("\n") + "\n\n";
        });
    }

    if (options.json)
    {
        juce::Array<juce::var> tableau;

        for (size_t i = 0; i < sources.size(); ++i)
        {
            auto* objet = new juce::DynamicObject();
            // A refused source has no file to take a full path from, so its name as given stands
            // in.
            objet->setProperty ("fichier", sources[i].refus.isEmpty() ? sources[i].fichier.getFullPathName() : sources[i].nom);

            // This test must come first: a failed file left its result void, with no object to
            // read properties from. Otherwise the properties are copied flat, so `texte`,
            // `valeurs` and `bandes` sit beside `fichier`.
            if (echecs[i].isNotEmpty())
                objet->setProperty ("erreur", echecs[i]);
            else
                for (const auto& p : resultats[i].getDynamicObject()->getProperties())
                    objet->setProperty (p.name, p.value);

            tableau.add (juce::var (objet));
        }

        ecrireLigne (json (tableau));
    }

    return bilan (sources, echecs, debut);
}
}
