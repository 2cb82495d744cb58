#pragma once

#include "Fond.h"
#include "PluginEditor.h"
#include "Suivi.h"
#include "engine/Ecoute.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class OrvanelProcessor;

/** The plug-in window: the band map, the stereo image, the eight band sliders,
    the Auto button, the preset menu and the A/B comparison, and the
    listening buttons (a solo per band; sides alone, mid alone, mono), over a cached background with the header, the band
    titles and the notice strip painted by the frame itself.

    Reads the processor through its parameter tree, its Auto controller, its
    listening and its input bus; never touches the engine directly. A 33 ms timer keeps the
    moving parts fresh. Message thread only.
*/
class OrvanelEditor final : public juce::AudioProcessorEditor,
                            public juce::Timer
{
public:
    class Carte;
    class Image;
    class Curseur;
    class BoutonAuto;
    class BoutonEcoute;
    class MenuPreReglages;
    class ComparateurAB;

    explicit OrvanelEditor (OrvanelProcessor&);
    ~OrvanelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Follows the input bus, the Auto message, the band ranges and the
        children's pictures, and repaints exactly the parts that changed. */
    void rafraichir();

    /** The part of it a limit's edit needs: the band titles and the map. */
    void rafraichirLimites();

    /** What a listening button's change needs of it: what the processor's
        listening reads back, for the buttons' lights and the notice strip. */
    void rafraichirEcoute();

    //==============================================================================
    // Public so that tests can check the layout and drive the children.
    OrvanelProcessor& processeur;

    std::unique_ptr<Carte> carte;
    std::unique_ptr<Image> imageStereo;
    std::array<std::unique_ptr<Curseur>, 4> curseursElargir;
    std::array<std::unique_ptr<Curseur>, 4> curseursMono;
    std::unique_ptr<BoutonAuto> boutonAuto;
    std::array<std::unique_ptr<BoutonEcoute>, 4> boutonsSolo;
    std::unique_ptr<BoutonEcoute> boutonCotes, boutonMilieu, boutonMonoEcoute;
    std::unique_ptr<MenuPreReglages> menuPreReglages;
    std::unique_ptr<ComparateurAB> comparateurAB;

    juce::String messageAffiche;
    bool echecAffiche = false;
    orvanel::Ecoute ecouteAffichee;
    juce::StringArray plagesAffichees;
    juce::LookAndFeel_V4 apparence;
    juce::TooltipWindow infoBulles { this, 500 };
    bool stereo = true;

    juce::Rectangle<int> zoneEntete, zoneDevise, zoneCarte;   // zoneDevise: the tagline's room, between the logo and the preset menu
    std::array<juce::Rectangle<int>, 4> zonesTitres;
    juce::Rectangle<int> zoneImage, zoneEcoute, zoneAvis;   // zoneEcoute: the listening modes' buttons, under the image
    std::array<juce::Rectangle<int>, 4> zonesOpaques;   // inside the two cards, where the background never shows

    quilmet::theme::Suivi suivi;
    int compteur = 0;
    std::unique_ptr<quilmet::decor::Fond> decor;

    /** The frequency ranges under the four band titles, from the shown limits. */
    static juce::StringArray textesPlages (const std::array<float, 3>& limites);

    /** What the notice strip says of `ecoute`: "Écoute : Grave seul",
        "Écoute : Grave + Aigu, en mono"... Empty when the output is the normal one. */
    static juce::String texteEcoute (const orvanel::Ecoute& ecoute);

    /** Texts of the notice strip. */
    static constexpr const char* NOTE_STEREO = "Écouté en mono, le son ne change jamais : seuls les côtés (la stéréo) bougent. Aucun retard.";
    static constexpr const char* NOTE_STEREO_COURTE = "Le mono ne change jamais.";
    static constexpr const char* NOTE_MONO = "Piste mono : il n'y a pas de stéréo à régler. Mets Orvanel sur une piste stéréo ou un bus.";
    static constexpr const char* NOTE_MONO_COURTE = "Piste mono : pas de stéréo à régler.";

private:
    void rafraichirPalette();
    void dessinerAvis (juce::Graphics&, const Palette&);
    void repeindre (juce::Rectangle<int>);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelEditor)
};
