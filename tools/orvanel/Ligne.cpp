#include "Ligne.h"

#include "processor/Parametres.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace outil
{
namespace
{
    juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }

    [[noreturn]] void usage (const juce::String& message)
    {
        throw ErreurUsage (message.toStdString());
    }

    /** The whole text must be one decimal number ("12", "2500", "-3.5"), whatever the locale. */
    float nombre (const juce::String& option, const juce::String& texte)
    {
        std::istringstream flux (texte.toStdString());
        flux.imbue (std::locale::classic());
        double valeur = 0.0;
        flux >> valeur;

        if (flux.fail() || ! (flux >> std::ws).eof() || ! std::isfinite (valeur))
            usage (option + utf8 (" attend un nombre, pas « ") + texte + utf8 (" »"));

        return (float) valeur;
    }

    bool estOption (const juce::String& a) { return a.startsWith ("--"); }
}

juce::File fichierDepuis (const juce::String& chemin)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
}

OptionsAnalyse lireAnalyse (const juce::StringArray& arguments)
{
    OptionsAnalyse o;
    juce::StringArray fichiers;

    for (const auto& a : arguments)
    {
        if (a == "--json")
            o.json = true;
        else if (estOption (a))
            usage (utf8 ("option inconnue : ") + a);
        else
            fichiers.add (a);
    }

    if (fichiers.size() != 1)
        usage (utf8 ("analyse attend un fichier (orvanel analyse --help)"));

    o.fichier = fichierDepuis (fichiers[0]);
    return o;
}

OptionsRendu lireRendu (const juce::StringArray& arguments)
{
    OptionsRendu o;
    juce::StringArray fichiers;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& a = arguments[i];

        if (a == "--auto")
            o.autoReglage = true;
        else if (a == "--quiet")
            o.silencieux = true;
        else if (a == "--bits")
        {
            if (i + 1 >= arguments.size())
                usage (utf8 ("--bits attend 16, 24 ou 32f"));

            const auto valeur = arguments[++i];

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

            if (i + 1 >= arguments.size())
                usage (a + utf8 (" attend un nombre"));

            o.reglages[id] = nombre (a, arguments[++i]);
        }
        else
        {
            fichiers.add (a);
        }
    }

    if (fichiers.size() != 2)
        usage (utf8 ("render attend un fichier d'entrée et un fichier de sortie (orvanel render --help)"));

    if (o.autoReglage && ! o.reglages.empty())
        usage (utf8 ("--auto choisit tous les réglages : ne donne pas de réglage à côté"));

    o.entree = fichierDepuis (fichiers[0]);
    o.sortie = fichierDepuis (fichiers[1]);
    return o;
}
}
