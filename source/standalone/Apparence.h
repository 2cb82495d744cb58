#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanel::autonome
{
/** The look of the Standalone application's own windows: the framework's
    usual one, with the keyboard focus drawn as a ring on the control that
    holds it, and the framework's file chooser in French (sizes in octets,
    dates as French dates, its list's accessible title translated). Message
    thread. */
class Apparence final : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& fond,
                               bool survole, bool enfonce) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool survole, bool enfonce) override;
    void drawComboBox (juce::Graphics&, int largeur, int hauteur, bool enfonce,
                       int boutonX, int boutonY, int boutonL, int boutonH, juce::ComboBox&) override;

    void drawFileBrowserRow (juce::Graphics&, int largeur, int hauteur, const juce::File&, const juce::String& nom,
                             juce::Image* icone, const juce::String& taille, const juce::String& date,
                             bool dossier, bool choisi, int rang, juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* chemin, juce::TextEditor* nom,
                                     juce::Button* remonter) override;

    /** A file's size in French: "1 octet", "640 octets", "1,2 Ko", "3,4 Mo". */
    static juce::String taille (juce::int64 octets);

    /** The colour of the keyboard focus ring. */
    static constexpr juce::uint32 FOCUS = 0xff4aa8ff;

private:
    static void anneauDeFocus (juce::Graphics&, juce::Component&, juce::Rectangle<float>);
};
}
