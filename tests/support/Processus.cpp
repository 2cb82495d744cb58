/*
 * Runs a child program for the tests and hands back its exit code, captured output and peak
 * memory. The constructor builds the argument and environment arrays and spawns the child at once,
 * with stdout and stderr sent to two temporary files. attendre then reaps the child and reads
 * those files. The shared state is pid: it is positive only while a child remains to be reaped,
 * and signalling, waiting and destruction all test it first.
 */
#include "Processus.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace essais
{
namespace
{
    std::vector<std::string> enOctets (const juce::StringArray& arguments)
    {
        std::vector<std::string> octets;
        for (const auto& a : arguments)
            octets.push_back (a.toStdString());
        return octets;
    }

    /** The test's environment, with `variables` set. */
    std::vector<std::string> environnement (const Variables& variables)
    {
        std::vector<std::string> liste;

        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entree (*e);

            // An inherited entry is dropped when its name is in `variables`, so no name appears
            // twice: with PATH overridden, "PATH=/bin" is skipped here and the new value is
            // appended below.
            if (variables.count (entree.substr (0, entree.find ('='))) == 0)
                liste.push_back (entree);
        }

        for (const auto& [nom, valeur] : variables)
            liste.push_back (nom + "=" + valeur);

        return liste;
    }
}

Processus::Processus (const juce::String& programme, const juce::StringArray& arguments, const juce::File& dossier)
    : Processus (programme, enOctets (arguments), dossier)
{
}

Processus::Processus (const juce::String& programme, const std::vector<std::string>& arguments, const juce::File& dossier,
                      const Variables& variables)
{
    std::vector<std::string> textes { programme.toStdString() };
    textes.insert (textes.end(), arguments.begin(), arguments.end());

    // These pointers aim into the strings of `textes`, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (auto& t : textes)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    auto variablesEnfant = environnement (variables);
    std::vector<char*> envp;
    for (auto& v : variablesEnfant)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, fichierSortie.getFile().getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, fichierErreurs.getFile().getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np (&actions, dossier.getFullPathName().toRawUTF8());

    // posix_spawn does not search PATH, so `programme` has to be a path.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

Processus::~Processus()
{
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
}

void Processus::signaler (int signal)
{
    if (pid > 0)
        ::kill (pid, signal);
}

Execution Processus::attendre()
{
    Execution e;
    int etat = 0;

    struct rusage usage {};

    if (pid > 0 && ::wait4 (pid, &etat, 0, &usage) == pid)
    {
        // A child killed by SIGKILL (9) gives 137. If the spawn failed, code stays at -1.
        e.code = WIFEXITED (etat) ? WEXITSTATUS (etat) : 128 + WTERMSIG (etat);
        e.memoireMaxKo = usage.ru_maxrss;
    }

    // Once reaped, the number may be reused by another process, so the destructor must not kill
    // it.
    pid = -1;
    e.sortie = fichierSortie.getFile().loadFileAsString();
    e.erreurs = fichierErreurs.getFile().loadFileAsString();
    return e;
}
}
