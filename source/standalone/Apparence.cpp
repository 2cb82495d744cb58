/*
 * Builds on JUCE's V4 look by calling its code and adding to it. The three control overrides let
 * the base paint first, then share one helper, so that the focus ring lies on top. The file
 * chooser's overrides change the texts handed to the base, or adjust the layout it has made. No
 * state is held between calls.
 */
#include "Apparence.h"

namespace orvanel::autonome
{
void Apparence::anneauDeFocus (juce::Graphics& g, juce::Component& composant, juce::Rectangle<float> zone)
{
    // With false, focus held by a child component does not count.
    if (! composant.hasKeyboardFocus (false))
        return;

    g.setColour (juce::Colour (FOCUS));
    // A stroke 2 pixels wide spills 1 pixel either side of its outline; drawn on the bare bounds,
    // its outer half would be clipped.
    g.drawRoundedRectangle (zone.reduced (1.0f), 4.0f, 2.0f);
}

void Apparence::drawButtonBackground (juce::Graphics& g, juce::Button& bouton, const juce::Colour& fond, bool survole, bool enfonce)
{
    LookAndFeel_V4::drawButtonBackground (g, bouton, fond, survole, enfonce);
    anneauDeFocus (g, bouton, bouton.getLocalBounds().toFloat());
}

void Apparence::drawToggleButton (juce::Graphics& g, juce::ToggleButton& bouton, bool survole, bool enfonce)
{
    LookAndFeel_V4::drawToggleButton (g, bouton, survole, enfonce);
    anneauDeFocus (g, bouton, bouton.getLocalBounds().toFloat());
}

void Apparence::drawComboBox (juce::Graphics& g, int largeur, int hauteur, bool enfonce,
                              int boutonX, int boutonY, int boutonL, int boutonH, juce::ComboBox& liste)
{
    LookAndFeel_V4::drawComboBox (g, largeur, hauteur, enfonce, boutonX, boutonY, boutonL, boutonH, liste);
    anneauDeFocus (g, liste, liste.getLocalBounds().toFloat());
}

juce::String Apparence::taille (juce::int64 octets)
{
    if (octets < 1024)
        return juce::String (octets) + (octets == 1 ? " octet" : " octets");

    const char* const unites[] { "Ko", "Mo", "Go", "To" };
    double v = (double) octets / 1024.0;
    int u = 0;

    // The bound on `u` keeps it inside the table: beyond the last unit, the number just grows.
    while (v >= 1024.0 && u < 3)
    {
        v /= 1024.0;
        ++u;
    }

    // For 1572864 octets, the first division gives 1536 and the loop 1.5 with `u` at 1, hence "1,5
    // Mo".
    return juce::String (v, 1).replaceCharacter ('.', ',') + " " + unites[u];
}

void Apparence::drawFileBrowserRow (juce::Graphics& g, int largeur, int hauteur, const juce::File& fichier, const juce::String& nom,
                                    juce::Image* icone, const juce::String& tailleDonnee, const juce::String& dateDonnee,
                                    bool dossier, bool choisi, int rang, juce::DirectoryContentsDisplayComponent& liste)
{
    // The framework writes "12 KB" and an English month: the row is told
    // again from the file itself, in French.
    const auto t = dossier || tailleDonnee.isEmpty() ? juce::String() : taille (fichier.getSize());
    // A text the framework left empty stays empty.
    const auto d = dateDonnee.isEmpty() ? juce::String() : fichier.getLastModificationTime().formatted ("%d/%m/%Y %H:%M");

    LookAndFeel_V4::drawFileBrowserRow (g, largeur, hauteur, fichier, nom, icone, t, d, dossier, choisi, rang, liste);
}

void Apparence::layoutFileBrowserComponent (juce::FileBrowserComponent& navigateur, juce::DirectoryContentsDisplayComponent* liste,
                                            juce::FilePreviewComponent* apercu, juce::ComboBox* chemin, juce::TextEditor* nom,
                                            juce::Button* remonter)
{
    // The list names itself "Files" for screen readers, outside the framework's translations.
    if (auto* composant = dynamic_cast<juce::Component*> (liste))
        composant->setTitle (TRANS ("Files"));

    // Must run before the loop, which corrects the positions set here. As the base places the
    // field afresh each time, the shift does not build up over repeated layouts.
    LookAndFeel_V4::layoutFileBrowserComponent (navigateur, liste, apercu, chemin, nom, remonter);

    // The name field's label sits at its left in room made for "file:";
    // "fichier :" needs more, taken from the field.
    for (auto* enfant : navigateur.getChildren())
    {
        // The label is known by the field it is attached to, so its translated text does not
        // matter.
        if (auto* etiquette = dynamic_cast<juce::Label*> (enfant); etiquette != nullptr && etiquette->getAttachedComponent() == nom)
        {
            const int voulu = juce::roundToInt (etiquette->getFont().getStringWidthFloat (etiquette->getText())) + 16;

            // withLeft keeps the right edge: with 68 wanted, a field at 50 and 300 wide moves to
            // 68 and shrinks to 282.
            if (nom->getX() < voulu)
                nom->setBounds (nom->getBounds().withLeft (voulu));
        }
    }
}
}
