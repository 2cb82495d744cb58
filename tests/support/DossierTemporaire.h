#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace essais
{
/** A new, empty folder of the system's temporary folder, named `prefixe`
    and six random characters. Made by mkdtemp, so two tests (or two builds'
    runs) started at once never share one, as a name checked and then
    created could. An empty file on failure, which the caller's first write
    reports. */
inline juce::File dossierTemporaire (const char* prefixe)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    base.createDirectory();
    std::string modele = (base.getFullPathName() + "/" + prefixe + "-XXXXXX").toStdString();

    if (::mkdtemp (modele.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (modele.c_str()));
}
}
