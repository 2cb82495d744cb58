// quilmet-lien: the link server every plug-in instance connects to.

#include "Serveur.h"

#include "link/Membre.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

// Reads the options, then runs one server until its loop ends. The exit status is 0 after the help
// or a normal end, 1 when the server throws a std::exception, 2 for an unknown option.
int main (int argc, char** argv)
{
    bool json = false;

    // Options are handled in order: with "--help --xyz" the help is printed and the second is not
    // looked at.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);

        if (a == "--json")
            json = true;
        else if (a == "--help" || a == "-h")
        {
            // fromUTF8 because the text has accents, which the plain const char* constructor of
            // juce::String does not decode.
            std::cout << juce::String::fromUTF8 (
                "quilmet-lien [--json]\n"
                "\n"
                "Serveur du lien : écoute sur 127.0.0.1 (premier port libre parmi six à partir\n"
                "de QUILMET_PORT_ESSAI, 47860 par défaut), montre les instances qui arrivent et\n"
                "partent, leurs changements de piste et de paramètres, et lit des commandes :\n"
                "\n"
                "  liste                                 les instances\n"
                "  voir ID                               les paramètres d'une instance (début de l'ID)\n"
                "  regler ID|piste:NOM PARAMETRE VALEUR  valeur dans l'unité du paramètre (Hz, %)\n"
                "  reglern ID|piste:NOM PARAMETRE 0..1   valeur normalisée\n"
                "  quitter\n"
                "\n"
                "  --json   commandes et sorties en lignes JSON, pour les scripts\n").toStdString();
            return 0;
        }
        else
        {
            std::cerr << "quilmet-lien : option inconnue : " << argv[i] << '\n';
            return 2;
        }
    }

    // Set before any socket exists: writing to a peer that has gone raises SIGPIPE, which by
    // default ends the process. Ignored, the write fails with EPIPE instead.
    std::signal (SIGPIPE, SIG_IGN);

    // The plug-in reads the variable by the same rule: both fall back alike.
    if (const char* essai = std::getenv ("QUILMET_PORT_ESSAI");
        essai != nullptr && *essai != 0 && std::strtol (essai, nullptr, 10) != quilmet::reseau::premierPort())
        std::cerr << juce::String::fromUTF8 ("quilmet-lien : QUILMET_PORT_ESSAI hors de 1025 à 65530, port ")
                  << quilmet::reseau::premierPort() << '\n';

    try
    {
        // Construction sits inside the try as well, so having no free port ends with a message on
        // stderr and status 1.
        lien::Serveur serveur (quilmet::reseau::premierPort(), json);
        serveur.executer();
    }
    catch (const std::exception& e)
    {
        std::cerr << "quilmet-lien : " << e.what() << '\n';
        return 1;
    }

    return 0;
}
