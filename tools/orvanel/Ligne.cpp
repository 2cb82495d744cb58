#include "Ligne.h"
#include "FichierReglages.h"
#include "NomPreset.h"
#include "Texte.h"

#include "processor/Parametres.h"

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

        // Only white space may follow the number: "12 " passes, while "12abc" leaves "abc" unread
        // and is refused, as is an empty text.
        if (flux.fail() || ! (flux >> std::ws).eof() || ! std::isfinite (valeur))
            usage (option + utf8 (" attend un nombre, pas « ") + texte + utf8 (" »"));

        return valeur;
    }

    /** Whether an argument is an option (before "--"): "--word", or "-h". */
    bool estOption (const std::string& a)
    {
        // One dash is not enough, so "-3.5" can be an option's value. The size test keeps a bare
        // "--" out, since it is the separator.
        return (a.size() > 2 && a.compare (0, 2, "--") == 0) || a == "-h";
    }

    /** The arguments in order: options (before "--") one at a time, files
        set aside as bytes wherever they stand. */
    class Lecture
    {
    public:
        explicit Lecture (const std::vector<std::string>& a) : arguments (a) {}

        /** The next option, or nothing once the arguments are used up. */
        std::optional<juce::String> option()
        {
            while (position < arguments.size())
            {
                // Moves past the argument before looking at it, so that valeur() finds the
                // option's value at position.
                const auto& a = arguments[position++];

                if (! fichiersSeulement && a == "--")
                {
                    // Only the first "--" is swallowed; a second one is taken as a file name.
                    fichiersSeulement = true;
                    continue;
                }

                if (fichiersSeulement || ! estOption (a))
                {
                    fichiers.push_back (a);
                    continue;
                }

                const auto texte = texteUtf8 (a);

                if (! texte.has_value())
                    usage (utf8 ("option inconnue : ") + lisible (a));

                return *texte;
            }

            return std::nullopt;
        }

        /** The value of `option`: the next argument, unless it is an option
            itself, or missing. */
        juce::String valeur (const juce::String& option, const char* attendu)
        {
            // Must be called right after option() returned the name. "--preset --auto" fails here
            // instead of taking "--auto" as a preset name.
            if (position >= arguments.size() || estOption (arguments[position]) || arguments[position] == "--")
                usage (option + utf8 (" attend ") + utf8 (attendu));

            const auto& a = arguments[position++];
            const auto texte = texteUtf8 (a);

            if (! texte.has_value())
                usage (option + utf8 (" : nom qui n'est pas de l'UTF-8 : ") + lisible (a));

            return *texte;
        }

        // Kept as raw bytes because a file name need not be UTF-8; source() decides later.
        std::vector<std::string> fichiers;

    private:
        // A reference, so the argument vector must outlive this object.
        const std::vector<std::string>& arguments;
        size_t position = 0;
        bool fichiersSeulement = false;
    };

    /** A named file as a source: refused when its name is not UTF-8. A
        device, FIFO or socket is a usage error: reading one could wait
        forever, and writing one is never what was meant. */
    Source source (const std::string& octets)
    {
        Source s;
        s.nom = lisible (octets);
        const auto texte = texteUtf8 (octets);

        if (! texte.has_value())
        {
            // Recorded, not thrown, so that one bad name does not stop a whole list. s.fichier
            // stays unset, so refus must be tested before it is used.
            s.refus = utf8 ("nom de fichier qui n'est pas de l'UTF-8");
            return s;
        }

        const auto fichier = fichierDepuis (*texte);

        if (! fichier.has_value())
        {
            s.refus = utf8 ("dossier introuvable sur ce chemin");
            return s;
        }

        s.fichier = *fichier;

        if (nature (s.fichier) == Nature::autre)
            usage (utf8 ("ce n'est pas un fichier ordinaire : ") + s.nom);

        return s;
    }

    /** The only input, or the output, of a command that works on one file:
        a refused name is a usage error. */
    Source seul (const std::string& octets)
    {
        auto s = source (octets);

        if (s.refus.isNotEmpty())
            usage (s.refus + " : " + s.nom);

        return s;
    }

    /** The inputs as named, each folder replaced by its audio files; a file
        named twice, by any path, is taken once. */
    std::vector<Source> entrees (const std::vector<std::string>& noms)
    {
        std::vector<Source> liste;
        std::vector<Identite> vues;

        auto ajouter = [&] (Source s)
        {
            // A source without an identity, refused or not, cannot be compared and is kept each
            // time it is named.
            if (const auto id = s.refus.isEmpty() ? identite (s.fichier) : std::nullopt)
            {
                if (std::find (vues.begin(), vues.end(), *id) != vues.end())
                    return;

                vues.push_back (*id);
            }

            liste.push_back (std::move (s));
        };

        for (const auto& octets : noms)
        {
            auto s = source (octets);

            if (s.refus.isEmpty() && nature (s.fichier) == Nature::dossier)
            {
                auto audio = fichiersAudio (s.fichier, s.nom);

                if (audio.empty())
                    usage (utf8 ("aucun fichier audio dans le dossier : ") + s.nom);

                // Folder contents go through the same filter as named files: naming a file and
                // then its folder lists that file once, at its first place.
                for (auto& a : audio)
                    ajouter (std::move (a));
            }
            else
            {
                ajouter (std::move (s));
            }
        }

        return liste;
    }

    /** Reads the options every batch command shares; false if `a` is none of them. */
    bool lireOptionLot (Lecture& lecture, const juce::String& a, OptionsLot& lot)
    {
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
            const auto texte = lecture.valeur (a, "un nombre de fichiers traités à la fois");
            const double n = nombre (a, texte);

            // The floor test refuses 2.5, and the range test comes before the conversion to int,
            // so a huge number never reaches the cast.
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
        // The processor count, held to the range that --taches accepts.
        lot.taches = juce::jlimit (1, TACHES_MAX, juce::SystemStats::getNumCpus());
        return lot;
    }

    /** The values of the settings file `--reglages` names. */
    std::vector<std::pair<juce::String, float>> fichierReglages (const juce::String& nom)
    {
        const auto fichier = fichierDepuis (nom);

        if (! fichier.has_value())
            usage (utf8 ("--reglages : dossier introuvable sur ce chemin : ") + nom);

        const auto lecture = lireReglages (*fichier);

        if (! lecture.valeurs.has_value())
            usage (utf8 ("--reglages : ") + lecture.raison + " : " + nom);

        return orvanel::prereglages::paires (*lecture.valeurs);
    }
}

bool demandeAide (const std::vector<std::string>& arguments)
{
    for (const auto& a : arguments)
    {
        // What follows is file names, so "-- --help" asks for a file called "--help".
        if (a == "--")
            return false;

        // Tested without regard to position, so "--preset -h" asks for help too.
        if (a == "--help" || a == "-h")
            return true;
    }

    return false;
}

OptionsAnalyse lireAnalyse (const std::vector<std::string>& arguments)
{
    OptionsAnalyse o;
    o.lot = lotParDefaut();
    Lecture lecture (arguments);

    while (const auto a = lecture.option())
    {
        if (*a == "--json")
            o.json = true;
        else if (! lireOptionLot (lecture, *a, o.lot))
            usage (utf8 ("option inconnue : ") + *a);
    }

    const auto& fichiers = lecture.fichiers;

    if (fichiers.empty())
        usage (utf8 ("analyse attend au moins un fichier (orvanel analyse --help)"));

    if (fichiers.size() == 1)
    {
        // Alone on the line, a name that cannot be used is a usage error, where entrees() would
        // keep it as a refused source.
        auto s = seul (fichiers.front());

        // s is moved from only when it is not a folder; a single folder falls through and is
        // expanded below.
        if (nature (s.fichier) != Nature::dossier)
        {
            o.entrees = { std::move (s) };
            return o;
        }
    }

    // Set even when a single folder turns out to hold one audio file.
    o.plusieurs = true;
    o.entrees = entrees (fichiers);
    return o;
}

OptionsRendu lireRendu (const std::vector<std::string>& arguments)
{
    OptionsRendu o;
    o.lot = lotParDefaut();
    Lecture lecture (arguments);

    // Where the settings start from: a preset's name or a settings file, read once the line is checked.
    std::optional<juce::String> preset, fichier;

    while (const auto option = lecture.option())
    {
        const auto& a = *option;

        if (a == "--auto")
            o.autoReglage = true;
        else if (a == "--ecraser")
            o.ecraser = true;
        else if (lireOptionLot (lecture, a, o.lot))
            continue;
        else if (a == "--sortie")
        {
            const auto dossier = lecture.valeur (a, "un dossier");
            const auto fichier = fichierDepuis (dossier);

            if (! fichier.has_value())
                usage (utf8 ("dossier introuvable : ") + dossier);

            o.dossierSortie = *fichier;
        }
        else if (a == "--preset" || a == "--reglages")
        {
            const auto valeur = a == "--preset" ? lecture.valeur (a, "un nom de préréglage (orvanel presets les liste)")
                                                : lecture.valeur (a, "un fichier de réglages");

            // Each gives all eleven values: a second one would silently undo the first.
            if (preset.has_value() || fichier.has_value())
                usage (utf8 ("--preset et --reglages donnent chacun les onze réglages : un seul des deux, une seule fois"));

            (a == "--preset" ? preset : fichier) = valeur;
        }
        else if (a == "--bits")
        {
            const auto valeur = lecture.valeur (a, "16, 24 ou 32f");

            if (valeur == "16")       o.bits = 16;
            else if (valeur == "24")  o.bits = 24;
            else if (valeur == "32f") o.bits = 32;
            else usage (utf8 ("--bits attend 16, 24 ou 32f, pas « ") + valeur + utf8 (" »"));
        }
        else
        {
            const auto id = a.substring (2);

            if (! a.startsWith ("--") || ! orvanel::parametres::ids().contains (id))
                usage (utf8 ("option inconnue : ") + a);

            o.reglages[id] = (float) nombre (a, lecture.valeur (a, "un nombre"));
        }
    }

    if (o.autoReglage && (! o.reglages.empty() || preset.has_value() || fichier.has_value()))
        usage (utf8 ("--auto choisit tous les réglages : ne donne ni réglage, ni préréglage, ni fichier de réglages à côté"));

    std::vector<std::pair<juce::String, float>> depart;

    if (preset.has_value())
    {
        auto trouve = trouverPreset (*preset);
        depart = std::move (trouve.valeurs);
        o.notes = std::move (trouve.notes);
    }
    else if (fichier.has_value())
    {
        depart = fichierReglages (*fichier);
    }

    // The preset or the file first, then the options given: those win.
    for (const auto& [id, v] : depart)
        o.reglages.emplace (id, v);

    const auto& fichiers = lecture.fichiers;

    if (o.dossierSortie.has_value())
    {
        if (fichiers.empty())
            usage (utf8 ("render attend au moins un fichier d'entrée (orvanel render --help)"));

        o.entrees = entrees (fichiers);
        return o;
    }

    if (fichiers.size() > 2)
        usage (utf8 ("plusieurs fichiers d'entrée : indique le dossier des sorties avec --sortie DOSSIER"));

    if (fichiers.size() != 2)
        usage (utf8 ("render attend un fichier d'entrée et un fichier de sortie, ou --sortie DOSSIER (orvanel render --help)"));

    o.entrees = { seul (fichiers[0]) };
    o.sortie = seul (fichiers[1]).fichier;
    return o;
}
}
