#pragma once

#include <juce_core/juce_core.h>

namespace orvanel::autonome
{
/** The French of every text the framework's own windows show through its
    translation hook (file choosers, message boxes, a text field's menu), in
    the framework's LocalisedStrings format. */
juce::String traductionsFrancaises();

/** Makes the framework speak French for as long as it lives. The
    Standalone application holds one; the plug-in formats never do, so a
    host's own texts are left as the host has them. Message thread. */
class EnFrancais
{
public:
    EnFrancais();
    ~EnFrancais();

    EnFrancais (const EnFrancais&) = delete;
    EnFrancais& operator= (const EnFrancais&) = delete;
};
}
