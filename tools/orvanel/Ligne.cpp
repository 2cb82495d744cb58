#include "Ligne.h"
#include "Texte.h"

#include "processor/Parametres.h"
#include "processor/Programmes.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace outil
{
namespace
{
    /** The whole text must be one decimal number ("12", "2500", "-3.5"), whatever the locale. */
    double nombre (const juce::String& option, const juce::String& texte)
    {
        std::istringstream flux (texte.toStdString());
        flux.imbue (std::locale::classic());
        double valeur = 0.0;
        flux >> valeur;

        if (flux.fail() || ! (flux >> std::ws).eof() || ! std::isfinite (valeur))
            usage (option + utf8 (" attend un nombre, pas « ") + texte + utf8 (" »"));

        return valeur;
    }

    bool estOption (const juce::String& a) { return a.startsWith ("--"); }

    /** The argument after option `i`, or a usage error naming what it wants. */
    juce::String suivant (const juce::StringArray& arguments, int& i, const char* attendu)
    {
        if (i + 1 >= arguments.size())
            usage (arguments[i] + utf8 (" attend ") + utf8 (attendu));

        return arguments[++i];
    }

    /** The audio files directly in a folder, by name: what a user means by
        giving a folder of stems. */
    std::vector<juce::File> fichiersAudio (const juce::File& dossier)
    {
        auto trouves = dossier.findChildFiles (juce::File::findFiles, false, "*.wav;*.wave;*.aif;*.aiff;*.flac;*.ogg");
        trouves.sort();

        if (trouves.isEmpty())
            usage (utf8 ("aucun fichier audio dans le dossier : ") + dossier.getFullPathName());

        return { trouves.begin(), trouves.end() };
    }

    /** The inputs as named, each folder replaced by its audio files; a file
        named twice is taken once. */
    std::vector<juce::File> entrees (const juce::StringArray& noms)
    {
        std::vector<juce::File> liste;

        auto ajouter = [&liste] (const juce::File& f)
        {
            if (std::find (liste.begin(), liste.end(), f) == liste.end())
                liste.push_back (f);
        };

        for (const auto& nom : noms)
        {
            const auto f = fichierDepuis (nom);

            if (f.isDirectory())
                for (const auto& audio : fichiersAudio (f))
                    ajouter (audio);
            else
                ajouter (f);
        }

        return liste;
    }

    /** Reads the options every batch command shares; false if `a` is none of them. */
    bool lireOptionLot (const juce::StringArray& arguments, int& i, OptionsLot& lot)
    {
        const auto& a = arguments[i];

        if (a == "--quiet")
        {
            lot.silencieux = true;
            return true;
        }

        if (a == "--strict")
        {
            lot.strict = true;
            return true;
        }

        if (a == "--taches")
        {
            const auto texte = suivant (arguments, i, "un nombre de fichiers traités à la fois");
            const double n = nombre (a, texte);

            if (n != std::floor (n) || n < 1 || n > TACHES_MAX)
                usage (utf8 ("--taches attend un nombre entier de 1 à ") + juce::String (TACHES_MAX) + utf8 (", pas « ") + texte + utf8 (" »"));

            lot.taches = (int) n;
            return true;
        }

        return false;
    }

    OptionsLot lotParDefaut()
    {
        OptionsLot lot;
        lot.taches = juce::jlimit (1, TACHES_MAX, juce::SystemStats::getNumCpus());
        return lot;
    }

    const orvanel::programmes::Programme& preset (const juce::String& nom)
    {
        // Typed in a shell, case is easy to get wrong.
        const int i = orvanel::programmes::trouver (nom, true);

        if (i >= 0)
            return orvanel::programmes::USINE[(size_t) i];

        usage (utf8 ("préréglage inconnu : « ") + nom + utf8 (" » (orvanel presets les liste)"));
    }
}

juce::File fichierDepuis (const juce::String& chemin)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
}

OptionsAnalyse lireAnalyse (const juce::StringArray& arguments)
{
    OptionsAnalyse o;
    o.lot = lotParDefaut();
    juce::StringArray fichiers;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& a = arguments[i];

        if (a == "--json")
            o.json = true;
        else if (lireOptionLot (arguments, i, o.lot))
            continue;
        else if (estOption (a))
            usage (utf8 ("option inconnue : ") + a);
        else
            fichiers.add (a);
    }

    if (fichiers.isEmpty())
        usage (utf8 ("analyse attend au moins un fichier (orvanel analyse --help)"));

    o.plusieurs = fichiers.size() > 1 || fichierDepuis (fichiers[0]).isDirectory();
    o.entrees = o.plusieurs ? entrees (fichiers) : std::vector<juce::File> { fichierDepuis (fichiers[0]) };
    return o;
}

OptionsRendu lireRendu (const juce::StringArray& arguments)
{
    OptionsRendu o;
    o.lot = lotParDefaut();
    juce::StringArray fichiers;
    const orvanel::programmes::Programme* choisi = nullptr;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& a = arguments[i];

        if (a == "--auto")
            o.autoReglage = true;
        else if (a == "--ecraser")
            o.ecraser = true;
        else if (lireOptionLot (arguments, i, o.lot))
            continue;
        else if (a == "--sortie")
            o.dossierSortie = fichierDepuis (suivant (arguments, i, "un dossier"));
        else if (a == "--preset")
            choisi = &preset (suivant (arguments, i, "un nom de préréglage (orvanel presets les liste)"));
        else if (a == "--bits")
        {
            const auto valeur = suivant (arguments, i, "16, 24 ou 32f");

            if (valeur == "16")       o.bits = 16;
            else if (valeur == "24")  o.bits = 24;
            else if (valeur == "32f") o.bits = 32;
            else usage (utf8 ("--bits attend 16, 24 ou 32f, pas « ") + valeur + utf8 (" »"));
        }
        else if (estOption (a))
        {
            const auto id = a.substring (2);

            if (! orvanel::parametres::ids().contains (id))
                usage (utf8 ("option inconnue : ") + a);

            o.reglages[id] = (float) nombre (a, suivant (arguments, i, "un nombre"));
        }
        else
        {
            fichiers.add (a);
        }
    }

    if (o.autoReglage && (! o.reglages.empty() || choisi != nullptr))
        usage (utf8 ("--auto choisit tous les réglages : ne donne ni réglage ni préréglage à côté"));

    // The preset first, then the options given: those win.
    if (choisi != nullptr)
        for (const auto& [id, v] : orvanel::programmes::valeurs (*choisi))
            o.reglages.emplace (id, v);

    if (o.dossierSortie.has_value())
    {
        if (fichiers.isEmpty())
            usage (utf8 ("render attend au moins un fichier d'entrée (orvanel render --help)"));

        o.entrees = entrees (fichiers);
        return o;
    }

    if (fichiers.size() > 2)
        usage (utf8 ("plusieurs fichiers d'entrée : indique le dossier des sorties avec --sortie DOSSIER"));

    if (fichiers.size() != 2)
        usage (utf8 ("render attend un fichier d'entrée et un fichier de sortie, ou --sortie DOSSIER (orvanel render --help)"));

    o.entrees = { fichierDepuis (fichiers[0]) };
    o.sortie = fichierDepuis (fichiers[1]);
    return o;
}
}
