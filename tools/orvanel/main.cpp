// orvanel: renders and analyses audio files with the plug-in's own engine.

#include "Chemins.h"
#include "Commandes.h"
#include "Erreurs.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <iostream>

namespace
{
    // Printed on stdout with status 0 when it is asked for, and on stderr ahead of the error line
    // when the command is missing or unknown. The three exit codes it promises are decided in
    // executer and main, so a change there has to be repeated here.
    const char* const AIDE_GENERALE =
        "orvanel : la largeur stéréo par bande d'Orvanel, sur des fichiers.\n"
        "\n"
        "  orvanel analyse FICHIER... [--json]\n"
        "      écoute chaque fichier comme le bouton Auto et propose les onze réglages.\n"
        "  orvanel render ENTREE SORTIE [réglages] [--preset NOM | --reglages FICHIER] [--auto] [--bits 16|24|32f]\n"
        "  orvanel render ENTREE... --sortie DOSSIER [--ecraser] [--taches N] [réglages]\n"
        "      traite le fichier, ou chaque fichier, avec le moteur du plug-in.\n"
        "  orvanel presets\n"
        "      liste les préréglages, d'usine et personnels, et leurs valeurs.\n"
        "\n"
        "  orvanel COMMANDE --help   détails d'une commande\n"
        "\n"
        "Codes de sortie : 0 réussi, 1 échec du traitement (d'un fichier au moins), 2 erreur d'utilisation.\n";

    // Printed after the text of analyse and after that of render, with an empty line between, so
    // whatever is added here has to hold for both commands.
    const char* const AIDE_LOT =
        "Plusieurs fichiers (ou un dossier, dont les fichiers audio sont pris) :\n"
        "  --taches N   fichiers traités à la fois ; par défaut, un par cœur\n"
        "  --quiet      pas de ligne de progression\n"

        "Chaque fichier donne exactement ce qu'il donnerait seul. Un fichier en échec\n"
        "n'arrête pas les autres ; le bilan final les nomme, avec la raison, et le code\n"
        "de sortie est alors 1.\n";

    // These help texts go to the stream as the UTF-8 bytes of the source and never pass through a
    // juce::String, which is why they need no conversion for their accents.
    const char* const AIDE_ANALYSE =
        "orvanel analyse FICHIER... [--json] [--strict] [--taches N] [--quiet]\n"
        "\n"
        "Lit FICHIER (WAV, AIFF, FLAC, Ogg) par blocs de 512 échantillons, garde comme\n"
        "le bouton Auto six secondes de son (les blocs sous -60 dBFS ne comptent pas),\n"
        "puis affiche le résumé, les onze réglages proposés et, pour le fichier entier,\n"
        "le rapport côté/milieu, la part d'énergie et la corrélation gauche/droite des\n"
        "quatre bandes (1 : rien ne s'annule en mono ; sous 0 : la bande s'annule en\n"
        "partie en mono ; 1 aussi pour une bande silencieuse).\n"
        "\n"
        "  --json   le même contenu en un seul objet JSON ; pour plusieurs fichiers, un\n"
        "           tableau d'objets qui portent aussi \"fichier\" (et \"erreur\" en cas d'échec)\n"
        "  --strict un fichier tronqué (plus court que son en-tête ne l'annonce) est une\n"
        "           erreur ; sinon il est lu jusqu'où il va, avec un avertissement\n"
        "\n"
        "Avec plusieurs fichiers, un bloc par fichier, dans l'ordre donné.\n";

    // The options are parsed by outil::lireRendu, not from this text: an option added or renamed
    // there stays undocumented until it is changed here too.
    const char* const AIDE_RENDU =
        "orvanel render ENTREE SORTIE [réglages] [--preset NOM | --reglages FICHIER] [--auto] [--bits 16|24|32f]\n"
        "               [--strict] [--quiet]\n"
        "orvanel render ENTREE... --sortie DOSSIER [--ecraser] [--taches N] [mêmes options]\n"
        "\n"
        "Traite ENTREE avec le moteur du plug-in, par blocs de 512, et écrit SORTIE\n"
        "en WAV, AIFF ou FLAC selon son extension (.wav, .aiff, .flac). Un réglage\n"
        "absent garde sa valeur par défaut ; chaque valeur est bornée et arrondie\n"
        "comme dans le plug-in. Sans réglage, la sortie rend chaque échantillon de\n"
        "l'entrée tel quel, entiers compris ; sinon chaque échantillon est arrondi\n"
        "au plus près dans la profondeur de la sortie.\n"
        "\n"
        "  --coupe1 HZ .. --coupe3 HZ         limites entre les bandes\n"
        "  --elargir1 PCT .. --elargir4 PCT   élargir une bande (100 = côté doublé)\n"
        "  --mono1 PCT .. --mono4 PCT         resserrer une bande (100 = mono pur)\n"
        "  --preset NOM   part d'un préréglage (orvanel presets) : d'usine, ou à défaut\n"
        "                 un des préréglages personnels ; les réglages donnés à côté\n"
        "                 l'emportent sur les siens\n"
        "  --reglages FICHIER\n"
        "                 part des onze réglages d'un fichier : un préréglage enregistré\n"
        "                 par le plug-in, ou la sortie d'orvanel analyse --json pour un\n"
        "                 seul fichier ; les réglages donnés à côté l'emportent. Un\n"
        "                 fichier illisible ou incomplet est refusé, rien n'est écrit.\n"
        "                 --preset et --reglages s'excluent\n"
        "  --auto     réglages proposés par l'analyse du fichier (voir analyse)\n"
        "  --bits     profondeur de la sortie ; par défaut celle de l'entrée (8 bits\n"
        "             restent 8 bits, des entiers de 32 bits restent des entiers)\n"
        "  --strict   un fichier tronqué (plus court que son en-tête ne l'annonce) est\n"
        "             une erreur, sans sortie ; sinon il est traité jusqu'où il va, avec\n"
        "             un avertissement, et la sortie a exactement les trames lues\n"
        "  --quiet    pas de barre de progression\n"
        "  --         la suite n'est faite que de fichiers (pour un nom qui commence\n"
        "             par un tiret)\n"
        "\n"
        "Avec --sortie DOSSIER, chaque entrée donne dans DOSSIER (créé au besoin) un\n"
        "fichier de son nom : .flac pour une entrée FLAC, .wav sinon. Une sortie qui\n"
        "remplacerait une entrée (par quelque chemin que ce soit) est refusée ; une\n"
        "sortie qui existe déjà aussi, sauf avec --ecraser. Seuls des fichiers\n"
        "ordinaires sont lus ou remplacés.\n"
        "\n"
        "Un fichier mono passe tel quel. Au-delà de deux canaux, les deux premiers\n"
        "sont traités et les autres recopiés.\n";

    // Shown without AIDE_LOT, because presets takes no file and refuses any argument that is not a
    // request for help.
    const char* const AIDE_PRESETS =
        "orvanel presets\n"
        "\n"
        "Liste les préréglages d'usine (les programmes du plug-in), puis les préréglages\n"
        "personnels, avec leurs onze valeurs, sous les noms des options de render.\n"
        "\n"
        "Les préréglages personnels sont les fichiers NOM.xml que le plug-in enregistre\n"
        "dans $XDG_DATA_HOME/Orvanel/Préréglages (par défaut ~/.local/share/Orvanel/\n"
        "Préréglages). Un fichier qui ne s'y lit pas est nommé sur la sortie d'erreur,\n"
        "avec la raison ; de même un préréglage personnel qui porte le nom d'un\n"
        "préréglage d'usine, à la casse près : --preset prend celui d'usine.\n";

    /** Messages carry names as typed: control characters are escaped. */
    int erreur (const std::string& message, int code)
    {
        // Errors go to stderr, so a report redirected from stdout, the JSON of analyse for
        // instance, holds no message from here.
        std::cerr << "orvanel : " << outil::lisible (message) << '\n';
        // The code comes back unchanged, which lets a caller report and leave in one statement, as
        // in `return erreur (..., 2)`.
        return code;
    }

    // Picks the command and gives back the process's exit status. Exceptions are turned into a
    // status here instead of leaving the function, so main still gets to flush stdout and check it
    // after a failed command.
    int executer (const std::string& commande, const std::vector<std::string>& arguments)
    {
        using outil::demandeAide;

        // The block covers both the parsing of the arguments and the work itself: an ErreurUsage
        // gives 2 whichever of them throws it, and anything else gives 1.
        try
        {
            if (commande == "analyse")
            {
                // Help is looked for before the arguments are parsed, so that asking for it does
                // not first require a valid command line. The comma expression prints the texts,
                // then yields the status 0.
                if (demandeAide (arguments))
                    return (std::cout << AIDE_ANALYSE << '\n' << AIDE_LOT, 0);

                // The parser runs to its end before analyser is entered: when it throws, the
                // command has not begun and there is nothing to undo.
                return outil::analyser (outil::lireAnalyse (arguments));
            }

            if (commande == "render")
            {
                if (demandeAide (arguments))
                    return (std::cout << AIDE_RENDU << '\n' << AIDE_LOT, 0);

                return outil::rendre (outil::lireRendu (arguments));
            }

            if (commande == "presets")
            {
                if (demandeAide (arguments))
                    return (std::cout << AIDE_PRESETS, 0);

                // A request for help has already been answered above, so whatever is left is a
                // mistake: `orvanel presets abc` ends with 2 and lists nothing.
                if (! arguments.empty())
                    return erreur ("presets ne prend pas d'argument", 2);

                return outil::presets();
            }

            // Recognised only as the first word. Words after it are ignored, so `orvanel --help
            // render` prints the general text, while `orvanel render --help` prints that of
            // render.
            if (commande == "--help" || commande == "-h")
                return (std::cout << AIDE_GENERALE, 0);

            // Nobody asked for this text, so it goes to stderr and leaves stdout empty. The error
            // is printed after it, to stand last on the terminal below the long help.
            std::cerr << AIDE_GENERALE;
            // The name is empty when the tool is run without arguments, and also when its first
            // argument is an empty string; both are reported as a missing command.
            return erreur (commande.empty() ? "il manque la commande" : "commande inconnue : " + outil::lisible (commande).toStdString(), 2);
        }
        catch (const outil::ErreurUsage& e)
        {
            // This handler has to stay before the general one, which would catch the same
            // exception and turn a usage error's 2 into a 1.
            return erreur (e.what(), 2);
        }
        catch (...)
        {
            // The exception is handed over as a pointer because its type is unknown here. It has
            // to be fetched inside the handler: outside one, std::current_exception returns null.
            return erreur (outil::raison (std::current_exception()).toStdString(), 1);
        }
    }
}

// Ends with the command's own status, unless stdout could not be written, in which case 1 replaces
// it.
int main (int argc, char** argv)
{
    // Arguments stay bytes until the parser has checked them: a name need not be UTF-8.
    const std::string commande = argc > 1 ? argv[1] : "";
    // The minimum keeps the range valid when there is no command: with argc 1 it runs from argv +
    // 1 to argv + 1 and is empty. With argc 4 it holds argv[2] and argv[3].
    const std::vector<std::string> arguments (argv + std::min (argc, 2), argv + argc);

    // Past a file size limit (ulimit -f) a write then fails with EFBIG,
    // which is reported; the signal would end the tool without a word.
    std::signal (SIGXFSZ, SIG_IGN);

    // The status is held back, not returned at once, since part of the report may still sit in a
    // buffer and fail to be written.
    const int code = executer (commande, arguments);

    // A report that could not be written (a full disk, a closed pipe) is a
    // failure, not a success with nothing to show.
    errno = 0;
    // The C++ stream is flushed before the C one, because what std::cout holds may pass through
    // stdout's buffer on its way out. With errno cleared first, a value left by the command is not
    // taken for the reason of a failure here.
    std::cout.flush();

    // fflush tells of a failure in this last write, while ferror and the stream's state also
    // remember earlier ones. With stdout on a full disk, `orvanel presets` thus ends with 1 even
    // though the command itself returned 0.
    if (std::fflush (stdout) != 0 || std::ferror (stdout) || ! std::cout)
        return erreur ("impossible d'écrire la sortie : " + outil::raisonSysteme (errno).toStdString(), 1);

    return code;
}
