#include "OuvrirDossier.h"

#if JUCE_LINUX || JUCE_BSD
 #include <algorithm>
 #include <cerrno>
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace orvanel
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** The first executable `nom` in the PATH's folders, if any. */
    juce::File chercherProgramme (const char* nom)
    {
        const char* chemin = std::getenv ("PATH");

        for (const auto& d : juce::StringArray::fromTokens (chemin != nullptr ? juce::String::fromUTF8 (chemin) : "/usr/bin:/bin", ":", {}))
            if (d.startsWithChar ('/'))
                if (const auto f = juce::File (d).getChildFile (nom); ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0 && ! f.isDirectory())
                    return f;

        return {};
    }

    /** Closes every descriptor past the standard three: what the host holds
        open (its sockets, its devices, the framework's own) is not for the
        file manager to keep. Between fork and exec: system calls only. */
    void fermerLesAutres (int limite) noexcept
    {
       #ifdef SYS_close_range
        if (::syscall (SYS_close_range, 3u, ~0u, 0u) == 0)
            return;
       #endif

        for (int fd = 3; fd < limite; ++fd)
            ::close (fd);
    }
}

bool ouvrirDossier (const juce::File& dossier)
{
    const auto programme = chercherProgramme ("xdg-open");

    if (programme == juce::File())
        return false;

    // Everything the children use is made before the fork: between fork and
    // exec, a child of a many-threaded host may call nothing that allocates.
    const std::string chemin = programme.getFullPathName().toStdString();
    const std::string cible = dossier.getFullPathName().toStdString();
    char* const arguments[] = { const_cast<char*> ("xdg-open"), const_cast<char*> (cible.c_str()), nullptr };

    // Where descriptors end, for a system without close_range; a limit
    // raised past reason is held to what a loop can close at once.
    struct rlimit limite {};
    const int descripteurs = ::getrlimit (RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY
                               ? (int) std::min<rlim_t> (limite.rlim_cur, 1 << 16) : 1 << 16;

    // Twice forked: the program is the grandchild, adopted by the system
    // when its parent exits at once, so it is never left a zombie here.
    const pid_t enfant = ::fork();

    if (enfant < 0)
        return false;

    if (enfant == 0)
    {
        const pid_t petitEnfant = ::fork();

        if (petitEnfant == 0)
        {
            fermerLesAutres (descripteurs);
            ::execv (chemin.c_str(), arguments);
            ::_exit (127);
        }

        ::_exit (petitEnfant > 0 ? 0 : 1);
    }

    int etat = 0;
    while (::waitpid (enfant, &etat, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (etat) && WEXITSTATUS (etat) == 0;
}
#else
bool ouvrirDossier (const juce::File& dossier)
{
    return dossier.startAsProcess();
}
#endif
}
