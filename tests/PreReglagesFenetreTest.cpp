// The window's preset menu and A/B comparison, driven as a user drives
// them: the menu's items, the dialogs' answers, the gestures a host records.

#include "editor/ComparateurAB.h"
#include "editor/MenuPreReglages.h"
#include "editor/OuvrirDossier.h"
#include "processor/Programmes.h"
#include "support/DonneesTemporaires.h"
#include "support/Editeur.h"
#include "support/IndicesX.h"
#include "support/Texte.h"

#include <gtest/gtest.h>

#include <set>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using essais::utf8;
    using Menu = OrvanelEditor::MenuPreReglages;
    namespace pr = orvanel::prereglages;

    /** What a host's undo list holds of each gesture: the parameter and its
        value when the gesture began. */
    struct Annulations : juce::AudioProcessorListener
    {
        explicit Annulations (juce::AudioProcessor& p) : processeur (p) { p.addListener (this); }
        ~Annulations() override { processeur.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            avant.emplace_back (index, processeur.getParameters()[index]->getValue());
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }

        /** Undoes every gesture, last first, as a host's undo would. */
        void annuler()
        {
            processeur.removeListener (this);

            for (auto g = avant.rbegin(); g != avant.rend(); ++g)
                processeur.getParameters()[g->first]->setValueNotifyingHost (g->second);
        }

        juce::AudioProcessor& processeur;
        std::vector<std::pair<int, float>> avant;
        int fins = 0;
    };

    struct Banc
    {
        Banc()
        {
            p.prepareToPlay (48000, 512);
            ouvrir();
        }

        ~Banc() { editeur.reset(); }

        void ouvrir() { editeur.reset (dynamic_cast<OrvanelEditor*> (p.createEditor())); }

        Menu& menu() { return *editeur->menuPreReglages; }

        /** Answers the open dialog (1: its first button, 0: "Annuler"),
            typing `nom` first when given, then lets its answer arrive. */
        void repondre (int reponse, std::optional<juce::String> nom = {})
        {
            ASSERT_NE (menu().dialogue, nullptr);

            if (nom.has_value())
                menu().dialogue->champ->setText (*nom);

            menu().dialogue->exitModalState (reponse);
            essais::attendre (30);
        }

        juce::String question() const { return editeur->menuPreReglages->dialogue->texte; }

        /** The ID of the menu's item named `nom`, 0 if none. */
        int article (const juce::String& nom)
        {
            const auto m = menu().menu();

            for (juce::PopupMenu::MenuItemIterator i (m, true); i.next();)
                if (i.getItem().text == nom)
                    return i.getItem().itemID;

            return 0;
        }

        bool actif (int id)
        {
            const auto m = menu().menu();

            for (juce::PopupMenu::MenuItemIterator i (m, true); i.next();)
                if (i.getItem().itemID == id)
                    return i.getItem().isEnabled;

            return false;
        }

        void regler (const char* id, float v)
        {
            auto* param = p.parametres.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (v));
        }

        juce::MemoryBlock etat()
        {
            juce::MemoryBlock b;
            p.getStateInformation (b);
            return b;
        }

        essais::DonneesTemporaires donnees;
        OrvanelProcessor p;
        std::unique_ptr<OrvanelEditor> editeur;
    };
}

TEST (MenuPreReglages, EnregistrerAppliquerRenommerSupprimer)
{
    Banc banc;
    auto& menu = banc.menu();
    EXPECT_EQ (menu.nomAffiche, "Neutre");
    EXPECT_FALSE (banc.actif (Menu::RENOMMER));
    EXPECT_FALSE (banc.actif (Menu::SUPPRIMER));
    EXPECT_EQ (banc.article (utf8 ("(aucun pour l'instant)")), -1);

    // A setting of one's own, saved under a name.
    banc.p.setCurrentProgram (orvanel::programmes::trouver (utf8 ("Pads très larges")));
    banc.regler ("elargir2", 42.0f);
    const auto mien = pr::actuelles (banc.p.parametres);
    menu.suivre();
    EXPECT_EQ (menu.nomAffiche, utf8 ("Aucun préréglage"));

    menu.choisir (Menu::ENREGISTRER);
    ASSERT_NE (menu.dialogue, nullptr);
    EXPECT_EQ (menu.dialogue->getName(), utf8 ("Enregistrer le préréglage"));
    banc.repondre (1, "Mon mix");
    EXPECT_EQ (menu.dialogue, nullptr);
    ASSERT_TRUE (pr::trouver ("Mon mix", pr::dossier()).has_value());
    EXPECT_EQ (pr::trouver ("Mon mix", pr::dossier())->valeurs, mien);
    EXPECT_EQ (menu.nomAffiche, "Mon mix");

    // Back to a factory program, then the preset applied from the menu: one
    // gesture per value, which the host's undo takes back to the byte.
    const int idMien = banc.article ("Mon mix");
    ASSERT_GE (idMien, Menu::PERSONNELS);
    menu.choisir (banc.article ("Neutre"));
    EXPECT_EQ (menu.nomAffiche, "Neutre");
    EXPECT_TRUE (banc.actif (Menu::ENREGISTRER));
    EXPECT_FALSE (banc.actif (Menu::RENOMMER));

    const auto avant = banc.etat();
    {
        Annulations annulations (banc.p);
        menu.choisir (banc.article ("Mon mix"));
        EXPECT_EQ (annulations.avant.size(), 11u);
        EXPECT_EQ (annulations.fins, 11);
        EXPECT_EQ (pr::actuelles (banc.p.parametres), mien);
        EXPECT_EQ (menu.nomAffiche, "Mon mix");
        EXPECT_TRUE (banc.actif (Menu::RENOMMER));

        annulations.annuler();
        EXPECT_EQ (banc.etat(), avant);
    }

    // Saving over a name that exists asks; "Annuler" keeps the old file.
    menu.choisir (banc.article ("Mon mix"));
    banc.regler ("mono1", 50.0f);
    const auto fichier = pr::fichierPour ("Mon mix", pr::dossier());
    const auto ancien = fichier.loadFileAsString();

    menu.choisir (Menu::ENREGISTRER);
    EXPECT_EQ (menu.dialogue->champ->getText(), "");
    banc.repondre (1, "Mon mix");
    ASSERT_NE (menu.dialogue, nullptr);
    EXPECT_EQ (banc.question(), utf8 ("Un préréglage «\u00a0Mon mix\u00a0» existe déjà. Le remplacer par le réglage actuel ?"));
    banc.repondre (0);
    EXPECT_EQ (fichier.loadFileAsString(), ancien);

    menu.choisir (Menu::ENREGISTRER);
    banc.repondre (1, "Mon mix");
    banc.repondre (1);
    EXPECT_EQ (pr::trouver ("Mon mix", pr::dossier())->valeurs, pr::actuelles (banc.p.parametres));
    EXPECT_NE (fichier.loadFileAsString(), ancien);

    // A refused name says why, then asks again with what was typed.
    menu.choisir (Menu::ENREGISTRER);
    banc.repondre (1, utf8 ("Voix/Chœurs"));
    ASSERT_NE (menu.dialogue, nullptr);
    EXPECT_EQ (banc.question(), pr::refusNom (utf8 ("Voix/Chœurs")));
    banc.repondre (1);
    ASSERT_NE (menu.dialogue, nullptr);
    EXPECT_EQ (menu.dialogue->champ->getText(), utf8 ("Voix/Chœurs"));
    banc.repondre (0);
    EXPECT_EQ (pr::lister (pr::dossier()).prereglages.size(), 1u);

    // Renamed, then deleted: the settings stay as they are.
    menu.choisir (Menu::RENOMMER);
    EXPECT_EQ (menu.dialogue->champ->getText(), "Mon mix");
    banc.repondre (1, "Mix final");
    EXPECT_FALSE (fichier.exists());
    EXPECT_EQ (menu.nomAffiche, "Mix final");
    const auto reglage = pr::actuelles (banc.p.parametres);

    menu.choisir (Menu::SUPPRIMER);
    EXPECT_EQ (banc.question(), utf8 ("Supprimer «\u00a0Mix final\u00a0» ? Son fichier sera effacé ; le réglage en cours ne change pas."));
    banc.repondre (1);
    EXPECT_TRUE (pr::lister (pr::dossier()).prereglages.empty());
    EXPECT_EQ (pr::actuelles (banc.p.parametres), reglage);
    EXPECT_EQ (menu.nomAffiche, utf8 ("Aucun préréglage"));

    // A dialog left open when the window closes goes with it.
    menu.choisir (Menu::ENREGISTRER);
    banc.editeur.reset();
    essais::attendre (30);
}

TEST (MenuPreReglages, UnDossierAbimeNeBloqueRien)
{
    Banc banc;
    const auto dossier = pr::dossier();
    ASSERT_TRUE (pr::enregistrer ("Bon", pr::actuelles (banc.p.parametres), dossier).wasOk());
    dossier.getChildFile ("Vide.xml").create();
    dossier.getChildFile ("Dossier.xml").createDirectory();
    dossier.getChildFile ("Autre.xml").replaceWithText ("<AUTRE/>");

    // Listed by the menu: the good one, and a note for each other file.
    const int bon = banc.article ("Bon");
    EXPECT_GE (bon, Menu::PERSONNELS);
    EXPECT_EQ (banc.article (utf8 ("«\u00a0Vide.xml\u00a0» laissé de côté : le fichier est vide.")), -1);
    EXPECT_EQ (banc.article (utf8 ("«\u00a0Dossier.xml\u00a0» laissé de côté : c'est un dossier.")), -1);
    const auto m = banc.menu().menu();
    bool sousMenu = false;
    for (juce::PopupMenu::MenuItemIterator i (m); i.next();)
        sousMenu = sousMenu || i.getItem().text == utf8 ("Fichiers laissés de côté (3)");
    EXPECT_TRUE (sousMenu);

    // A preset deleted behind the menu's back is applied as the menu read it.
    banc.regler ("coupe1", 300.0f);
    pr::fichierPour ("Bon", dossier).deleteFile();
    banc.menu().choisir (bon);
    EXPECT_EQ (banc.p.parametres.getRawParameterValue ("coupe1")->load(), 120.0f);

    // A folder that cannot be made: said in French, nothing changes.
    const auto bloque = banc.donnees.base.getChildFile ("bloque");
    bloque.replaceWithText ("un fichier");
    setenv ("XDG_DATA_HOME", bloque.getFullPathName().toRawUTF8(), 1);
    banc.ouvrir();
    banc.menu().choisir (Menu::ENREGISTRER);
    banc.repondre (1, "Neuf");
    ASSERT_NE (banc.menu().dialogue, nullptr);
    EXPECT_EQ (banc.menu().dialogue->getName(), utf8 ("Impossible d'enregistrer le préréglage"));
    EXPECT_TRUE (banc.question().startsWith (utf8 ("Impossible de créer le dossier «\u00a0") + bloque.getFullPathName())) << banc.question();
    banc.repondre (1);
    EXPECT_EQ (bloque.loadFileAsString(), "un fichier");
}

TEST (ComparateurAB, BasculerEtCopier)
{
    Banc banc;
    auto* ab = banc.editeur->comparateurAB.get();
    const auto defauts = pr::actuelles (banc.p.parametres);
    const auto etatSansPaire = banc.etat();

    // The first switch changes nothing: B starts as a copy of A.
    ab->cliquerB();
    EXPECT_EQ (pr::actuelles (banc.p.parametres), defauts);

    banc.regler ("elargir4", 80.0f);
    const auto b = pr::actuelles (banc.p.parametres);

    // Each switch is one group of eleven gestures, and brings the side's values back.
    for (int fois = 0; fois < 2; ++fois)
    {
        Annulations gestes (banc.p);
        ab->cliquerA();
        EXPECT_EQ (gestes.fins, 11);
        EXPECT_EQ (pr::actuelles (banc.p.parametres), defauts);
        ab->cliquerB();
        EXPECT_EQ (gestes.fins, 22);
        EXPECT_EQ (pr::actuelles (banc.p.parametres), b);
    }

    // A click on the side in use does nothing.
    {
        Annulations gestes (banc.p);
        ab->cliquerB();
        EXPECT_EQ (gestes.fins, 0);
    }

    // The pair outlives the window; it is never in the saved state.
    banc.ouvrir();
    ab = banc.editeur->comparateurAB.get();
    EXPECT_EQ (banc.p.comparaison.actif(), orvanel::ComparaisonAB::Cote::b);
    ab->cliquerA();
    EXPECT_EQ (pr::actuelles (banc.p.parametres), defauts);
    EXPECT_EQ (banc.etat(), etatSansPaire);

    // "A → B" copies the side in use: both sides are then the same.
    ab->copier();
    ab->cliquerB();
    EXPECT_EQ (pr::actuelles (banc.p.parametres), defauts);

    // Through the mouse, on each part of the control.
    ab->mouseUp (essais::souris (*ab, ab->zoneA.getCentre()));
    EXPECT_EQ (banc.p.comparaison.actif(), orvanel::ComparaisonAB::Cote::a);
    ab->mouseUp (essais::souris (*ab, ab->zoneB.getCentre()));
    EXPECT_EQ (banc.p.comparaison.actif(), orvanel::ComparaisonAB::Cote::b);
    ab->mouseUp (essais::souris (*ab, ab->zoneB.getCentre(), 1, juce::ModifierKeys::rightButtonModifier));
    ab->mouseUp (essais::souris (*ab, ab->zoneA.getCentre(), 1, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (banc.p.comparaison.actif(), orvanel::ComparaisonAB::Cote::b);
}

TEST (MenuPreReglages, Captures)
{
    Banc banc;
    ASSERT_TRUE (pr::enregistrer (utf8 ("Chant été"), pr::actuelles (banc.p.parametres), pr::dossier()).wasOk());
    pr::dossier().getChildFile ("Abîmé.xml").create();
    banc.p.setCurrentProgram (orvanel::programmes::trouver (utf8 ("Voix au centre")));
    banc.editeur->comparateurAB->cliquerB();
    banc.editeur->timerCallback();

    // On the screen, as a host shows it: a menu opens only from a window shown.
    essais::tolererLesErreursX();
    banc.editeur->addToDesktop (0);
    banc.editeur->setVisible (true);
    essais::attendre (100);

    auto& menu = banc.menu();
    // Looked at at once: with no real pointer over it, the menu soon closes.
    menu.mouseDown (essais::souris (menu, menu.getLocalBounds().getCentre()));
    essais::attendre (20);

    // The menu opens inside the window, under its button.
    juce::Component* ouvert = nullptr;
    for (auto* enfant : banc.editeur->getChildren())
        if (dynamic_cast<Menu*> (enfant) == nullptr && enfant->getY() >= menu.getBottom() - 2
              && std::abs (enfant->getX() - menu.getX()) < 8 && enfant->isVisible())
            ouvert = enfant;

    ASSERT_NE (ouvert, nullptr);
    EXPECT_GE (ouvert->getWidth(), menu.getWidth());
    essais::enregistrerCapture (essais::rendu (*banc.editeur), "prereglages-menu");

    juce::PopupMenu::dismissAllActiveMenus();
    essais::attendre (50);
    essais::enregistrerCapture (essais::rendu (*banc.editeur), "prereglages-ab");
    essais::attendre (50);
    menu.choisir (Menu::ENREGISTRER);
    ASSERT_NE (menu.dialogue, nullptr);
    menu.dialogue->champ->setText (utf8 ("Voix douce"));
    essais::enregistrerCapture (essais::rendu (*banc.editeur), "prereglages-nom");
    banc.repondre (0);
}

TEST (MenuPreReglages, UnDossierDeDixMillePreReglages)
{
    // Far more presets than anyone keeps: each item still does what it says.
    Banc banc;
    const auto dossier = pr::dossier();
    ASSERT_TRUE (dossier.createDirectory().wasOk());
    auto autre = pr::actuelles (banc.p.parametres);
    autre[0] = 300.0f;
    const auto texte = pr::texte (autre);

    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE (dossier.getChildFile ("p" + juce::String (i).paddedLeft ('0', 5) + ".xml").replaceWithText (texte));

    const auto avant = pr::actuelles (banc.p.parametres);
    const auto m = banc.menu().menu();
    std::set<int> vus;
    int personnels = 0;

    for (juce::PopupMenu::MenuItemIterator i (m, true); i.next();)
    {
        const auto& article = i.getItem();

        if (article.itemID == 0 || ! article.isEnabled)
            continue;

        EXPECT_TRUE (vus.insert (article.itemID).second) << article.itemID << " : " << article.text;
        personnels += article.text.startsWith ("p") ? 1 : 0;
    }

    EXPECT_EQ (personnels, 10000);

    banc.menu().choisir (banc.article (utf8 ("Enregistrer sous…")));
    ASSERT_NE (banc.menu().dialogue, nullptr);
    EXPECT_EQ (banc.menu().dialogue->getName(), utf8 ("Enregistrer le préréglage"));
    EXPECT_EQ (pr::actuelles (banc.p.parametres), avant);
    banc.repondre (0);

    banc.menu().choisir (banc.article ("p09999"));
    EXPECT_EQ (pr::actuelles (banc.p.parametres), banc.menu().liste.prereglages.back().valeurs);
    EXPECT_EQ (banc.menu().nomAffiche, "p09999");
}

TEST (MenuPreReglages, UnDialogueNeTientQueSaFenetre)
{
    // A host may open a second window on one instance, and an instance of
    // its own on another track shares the framework with this one: a
    // dialog holds its own window, never the others.
    Banc banc;
    std::unique_ptr<OrvanelEditor> second (dynamic_cast<OrvanelEditor*> (banc.p.createEditor()));
    auto& premier = banc.menu();
    auto& menu2 = *second->menuPreReglages;

    premier.choisir (Menu::ENREGISTRER);
    ASSERT_NE (premier.dialogue, nullptr);
    EXPECT_TRUE (banc.editeur->comparateurAB->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (premier.dialogue->champ->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (menu2.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (second->comparateurAB->isCurrentlyBlockedByAnotherModalComponent());

    // Both windows asking at once: each keeps its own dialog and holds only itself.
    menu2.choisir (Menu::ENREGISTRER);
    ASSERT_NE (menu2.dialogue, nullptr);
    EXPECT_FALSE (premier.dialogue->champ->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (menu2.dialogue->champ->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE (banc.editeur->comparateurAB->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE (second->comparateurAB->isCurrentlyBlockedByAnotherModalComponent());

    // Each answer reaches its own window; the first closed before the second answers.
    premier.dialogue->champ->setText ("Premier");
    premier.dialogue->exitModalState (1);
    essais::attendre (30);
    EXPECT_EQ (premier.dialogue, nullptr);
    ASSERT_NE (menu2.dialogue, nullptr);
    EXPECT_TRUE (second->comparateurAB->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (banc.editeur->comparateurAB->isCurrentlyBlockedByAnotherModalComponent());

    banc.editeur.reset();
    menu2.dialogue->champ->setText ("Second");
    menu2.dialogue->exitModalState (1);
    essais::attendre (30);
    EXPECT_EQ (menu2.dialogue, nullptr);
    EXPECT_TRUE (pr::trouver ("Premier", pr::dossier()).has_value());
    EXPECT_TRUE (pr::trouver ("Second", pr::dossier()).has_value());
    EXPECT_FALSE (second->comparateurAB->isCurrentlyBlockedByAnotherModalComponent());
}

TEST (OuvrirDossier, LeCheminArriveEnUnSeulArgumentEtRienNeReste)
{
    // A stand-in for xdg-open, alone on the PATH, that writes down its
    // arguments and the files it was handed open.
    const auto base = essais::dossierTemporaire ("orvanel-ouvrir");
    const auto bin = base.getChildFile ("bin"), journal = base.getChildFile ("journal");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    const auto script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                         "PATH=/usr/bin:/bin\n"
                                         "cd '" + journal.getParentDirectory().getFullPathName() + "'\n"
                                         "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > journal.tmp\n"
                                         "ls -l /proc/$$/fd/ > descripteurs\n"
                                         "mv journal.tmp journal\n", false, false, "\n"));
    ASSERT_EQ (::chmod (script.getFullPathName().toRawUTF8(), 0755), 0);

    struct RemettrePath
    {
        ~RemettrePath() { setenv ("PATH", ancien.c_str(), 1); }
        const std::string ancien = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    } remettre;
    setenv ("PATH", ("relatif:" + bin.getFullPathName()).toRawUTF8(), 1);

    // A file the host holds open without close-on-exec, as sockets often are.
    const auto temoin = base.getChildFile ("temoin-de-l-hote");
    temoin.create();
    const int fd = ::open (temoin.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (fd, 0);

    const auto dossier = base.getChildFile (utf8 ("Préréglages \"a'b\" $(touch piege1) `touch piege2` ; touch piege3\nligne"));
    const bool ouvert = orvanel::ouvrirDossier (dossier);
    ::close (fd);

    for (int i = 0; i < 200 && ! journal.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    EXPECT_TRUE (ouvert);
    ASSERT_TRUE (journal.existsAsFile());
    EXPECT_EQ (journal.loadFileAsString(), dossier.getFullPathName() + "\n--\n");

    for (const char* piege : { "piege1", "piege2", "piege3" })
        EXPECT_FALSE (base.getChildFile (piege).exists()) << piege;

    const auto descripteurs = base.getChildFile ("descripteurs").loadFileAsString();
    EXPECT_FALSE (descripteurs.contains ("temoin-de-l-hote")) << descripteurs;

    // No child is left to reap.
    int etat = 0;
    errno = 0;
    EXPECT_EQ (::waitpid (-1, &etat, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);

    // No xdg-open on the PATH: nothing can be started, and it says so.
    setenv ("PATH", base.getChildFile ("vide").getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (orvanel::ouvrirDossier (dossier));
    base.deleteRecursively();
}
