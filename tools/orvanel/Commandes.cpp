#include "Commandes.h"
#include "Fichiers.h"
#include "Progression.h"

#include "auto/AutoStereo.h"
#include "auto/Enregistrement.h"
#include "engine/Moteur.h"
#include "processor/OrvanelProcessor.h"

#include <cstdio>
#include <iostream>

namespace outil
{
namespace
{
    constexpr int BLOC = 512;                  // the plug-in's usual block, and the capture's
    constexpr int BLOCS_PAR_LECTURE = 128;

    juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }

    void ecrireLigne (const juce::String& texte) { std::cout << texte.toStdString() << '\n'; }
    void noter (const juce::String& texte) { std::cerr << texte.toStdString() << '\n'; }

    /** Reads the whole file in large chunks: `fonction (morceau, n, position)`
        returns false to stop early. */
    template <typename Fonction>
    void parMorceaux (juce::AudioFormatReader& lecteur, Fonction&& fonction)
    {
        juce::AudioBuffer<float> morceau ((int) lecteur.numChannels, BLOC * BLOCS_PAR_LECTURE);

        for (juce::int64 position = 0; position < lecteur.lengthInSamples;)
        {
            const int n = (int) std::min<juce::int64> (morceau.getNumSamples(), lecteur.lengthInSamples - position);

            if (! lecteur.read (&morceau, 0, n, position, true, true))
                throw ErreurTraitement (utf8 ("lecture impossible : le fichier est abîmé").toStdString());

            position += n;

            if (! fonction (morceau, n, position))
                return;
        }
    }

    /** Listens to the file as the Auto setting listens to playback: silent
        blocks are skipped, six seconds of sound at most. */
    juce::AudioBuffer<float> ecouter (juce::AudioFormatReader& lecteur)
    {
        const double fs = lecteur.sampleRate;
        juce::AudioBuffer<float> capture (lecteur.numChannels >= 2 ? 2 : 1, (int) std::ceil (6.0 * fs));
        int ecrits = 0;

        parMorceaux (lecteur, [&] (juce::AudioBuffer<float>& morceau, int n, juce::int64)
        {
            for (int debut = 0; debut < n && ecrits < capture.getNumSamples(); debut += BLOC)
            {
                const juce::AudioBuffer<float> bloc (morceau.getArrayOfWritePointers(), morceau.getNumChannels(),
                                                     debut, std::min (BLOC, n - debut));
                ecrits += quilmet::autoreglage::enregistrer (bloc, capture, ecrits);
            }

            return ecrits < capture.getNumSamples();
        });

        if (ecrits < (int) (2.0 * fs))
            throw ErreurTraitement (utf8 ("je n'ai rien entendu : il faut au moins deux secondes de son dans le fichier").toStdString());

        capture.setSize (capture.getNumChannels(), ecrits, true);
        return capture;
    }

    quilmet::autoreglage::Resultat proposer (juce::AudioFormatReader& lecteur)
    {
        const auto resultat = orvanel::autostereo::proposerReglages (ecouter (lecteur), lecteur.sampleRate);

        if (resultat.erreur.isNotEmpty())
            throw ErreurTraitement (resultat.erreur.toStdString());

        return resultat;
    }

    juce::String virgule (double valeur, int decimales)
    {
        return juce::String (valeur, decimales).replaceCharacter ('.', ',');
    }

    juce::String texteValeur (const juce::String& id, float valeur)
    {
        return id.startsWith ("coupe") ? OrvanelProcessor::texteHz (valeur) : juce::String (juce::roundToInt (valeur)) + " %";
    }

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
}

//==============================================================================
int analyser (const OptionsAnalyse& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto lecteur = ouvrir (formats, options.fichier);

    const auto proposition = proposer (*lecteur);

    juce::AudioBuffer<float> tout ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);

    if (! lecteur->read (&tout, 0, tout.getNumSamples(), 0, true, true))
        throw ErreurTraitement (utf8 ("lecture impossible : le fichier est abîmé").toStdString());

    const auto mesure = orvanel::autostereo::mesurer (tout, lecteur->sampleRate, 0);

    if (options.json)
    {
        auto* valeurs = new juce::DynamicObject();
        for (const auto& [id, v] : proposition.valeurs)
            valeurs->setProperty (id, v);

        juce::Array<juce::var> bandes;
        for (int k = 0; k < 4; ++k)
        {
            auto* bande = new juce::DynamicObject();
            bande->setProperty ("nom", utf8 (orvanel::NOMS_BANDES[k]));
            bande->setProperty ("rapportDb", mesure.rapportDb[k]);
            bande->setProperty ("part", mesure.part[k]);
            bandes.add (juce::var (bande));
        }

        auto* racine = new juce::DynamicObject();
        racine->setProperty ("texte", proposition.texte);
        racine->setProperty ("valeurs", juce::var (valeurs));
        racine->setProperty ("bandes", bandes);
        ecrireLigne (juce::JSON::toString (juce::var (racine), true));
        return 0;
    }

    ecrireLigne (proposition.texte);
    ecrireLigne ({});
    ecrireLigne (utf8 ("Réglages proposés"));
    const auto& noms = orvanel::parametres::noms();

    for (size_t i = 0; i < proposition.valeurs.size(); ++i)
    {
        const auto& [id, v] = proposition.valeurs[i];
        ecrireLigne ("  " + id.paddedRight (' ', 10) + texteValeur (id, v).paddedRight (' ', 10) + noms[(int) i]);
    }

    ecrireLigne ({});
    ecrireLigne (utf8 ("Fichier entier     côté/milieu   part de l'énergie"));

    for (int k = 0; k < 4; ++k)
    {
        const auto rapport = mesure.rapportDb[k] <= -300.0 ? utf8 ("sans côté") : virgule (mesure.rapportDb[k], 1) + " dB";
        ecrireLigne ("  " + utf8 (orvanel::NOMS_BANDES[k]).paddedRight (' ', 17) + rapport.paddedRight (' ', 14)
                     + virgule (100.0 * mesure.part[k], 1) + " %");
    }

    return 0;
}

int rendre (const OptionsRendu& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto lecteur = ouvrir (formats, options.entree);
    const int canaux = (int) lecteur->numChannels;
    const double fs = lecteur->sampleRate;

    auto valeurs = options.reglages;

    if (options.autoReglage)
    {
        const auto proposition = proposer (*lecteur);
        noter (proposition.texte);

        for (const auto& [id, v] : proposition.valeurs)
            valeurs[id] = v;
    }

    const auto reglages = reglagesDepuis (valeurs);
    const int bits = options.bits.value_or (lecteur->usesFloatingPointData ? 32 : juce::jmax (16, (int) lecteur->bitsPerSample));
    SortieSure sortie (options.sortie, options.entree, fs, (unsigned int) canaux, bits);

    if (canaux == 1)
        noter (utf8 ("Piste mono : pas de stéréo à régler. Le fichier passe tel quel."));
    else if (canaux > 2)
        noter (juce::String (canaux) + utf8 (" canaux : seuls les deux premiers sont traités, les autres passent tels quels."));

    auto moteur = std::make_unique<orvanel::Moteur>();
    moteur->preparer (fs);

    // As in the plug-in's audio callback, whose output the render must equal.
    juce::ScopedNoDenormals sansDenormaux;
    Progression progression (lecteur->lengthInSamples, fs, options.silencieux);

    parMorceaux (*lecteur, [&] (juce::AudioBuffer<float>& morceau, int n, juce::int64 position)
    {
        if (canaux >= 2)
            for (int debut = 0; debut < n; debut += BLOC)
                moteur->traiter (morceau.getWritePointer (0, debut), morceau.getWritePointer (1, debut),
                                 std::min (BLOC, n - debut), reglages);

        sortie.ecrire (morceau, n);
        progression.avancer (position);
        return true;
    });

    sortie.terminer();
    return 0;
}
}
