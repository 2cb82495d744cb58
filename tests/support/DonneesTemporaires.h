/*
 * Points XDG_DATA_HOME at a fresh folder while an object lives, then restores the variable and
 * deletes the folder. The environment is shared by the whole process, so overlapping instances
 * must end in reverse order of creation.
 */
#pragma once

#include "DossierTemporaire.h"
#include "processor/PreReglages.h"

#include <sys/stat.h>

#include <optional>
#include <string>

namespace essais
{
/** A temporary $XDG_DATA_HOME, where the user's presets go; put back as it
    was afterwards. */
struct DonneesTemporaires
{
    DonneesTemporaires()
    {
        /* Copied because setenv can invalidate getenv's pointer; a variable set to nothing stays
           distinct from an unset one. */
        if (const char* x = std::getenv ("XDG_DATA_HOME"))
            ancien = x;

        setenv ("XDG_DATA_HOME", base.getFullPathName().toRawUTF8(), 1);
    }

    ~DonneesTemporaires()
    {
        if (ancien.has_value())
            setenv ("XDG_DATA_HOME", ancien->c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");

        base.deleteRecursively();
    }

    DonneesTemporaires (const DonneesTemporaires&) = delete;
    DonneesTemporaires& operator= (const DonneesTemporaires&) = delete;

    const juce::File base = dossierTemporaire ("orvanel-donnees");
    std::optional<std::string> ancien;
};
}
