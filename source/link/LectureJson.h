#pragma once

#include "Constructeur.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quilmet::reseau
{
/** A JSON text read from the link, with about how much memory it holds. */
struct Lu
{
    juce::var valeur;
    std::size_t octets = 0;
};

/** Reads a text that arrived on the link: a frame's payload, or a command
    line of quilmet-lien. Strict JSON (RFC 8259) in UTF-8, read without
    recursion, in time and memory linear in the text, within the limits of
    `Constructeur`: anything else (single quotes, NaN, comments, trailing
    commas, invalid UTF-8, a NUL byte, too deep, too many members...) gives
    void with no memory, like text that is not JSON. Members whose key is
    not one of `cles` are left out of the value. */
Lu lireTexte (const char* texte, std::size_t taille, Cles cles = cleDuLien);

/** The value alone. */
juce::var lireJson (const char* texte, std::size_t taille);

/** Whether the bytes are UTF-8 as the link accepts it: well formed, no
    surrogate, no overlong form, nothing past U+10FFFF, no NUL. */
bool estUtf8Valide (const char* octets, std::size_t taille) noexcept;
}
