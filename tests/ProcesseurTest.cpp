/*
 * Drives an OrvanelProcessor as a host would and checks its declared properties, the bus layouts
 * it takes and what its audio callback does to a buffer. Three tests fill a buffer with noise,
 * keep a copy, run `processBlock` and compare the two bit for bit. The last test runs the callback
 * on a thread of its own and counts its allocations and locks, for each instruction set the
 * machine has. In its link case, a small TCP server must be listening before the processor exists;
 * it adopts that processor by id, then sends settings that take effect while this thread runs the
 * message loop.
 */
#include "processor/OrvanelProcessor.h"
#include "link/Trame.h"
#include "support/CompteurAllocations.h"
#include "support/Disposition.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <iostream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
    using Disposition = juce::AudioProcessor::BusesLayout;

    using essais::disposition;

    // `nextFloat` gives 0 up to but not including 1, stretched here to -1 up to 1: 0.25 becomes
    // -0.5. The seed fixes the noise, so a failure comes back the same on the next run.
    void remplirBruit (juce::AudioBuffer<float>& tampon, int graine)
    {
        juce::Random aleatoire (graine);

        for (int c = 0; c < tampon.getNumChannels(); ++c)
            for (int i = 0; i < tampon.getNumSamples(); ++i)
                tampon.setSample (c, i, aleatoire.nextFloat() * 2.0f - 1.0f);
    }

    // Compares bits, not values: 0.0 and -0.0 count as different. The length is taken from `a`, so
    // `b` must be at least as long, and both must have the channel.
    bool identiques (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int canal)
    {
        return std::memcmp (a.getReadPointer (canal), b.getReadPointer (canal),
                            sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }

    /** A link server on one of this program's six ports that keeps a single
        member, the one that says hello with a given id, and hangs up on every
        other: the other test programs' instances try the same ports, and what
        this server sends must reach only the processor under test. */
    class ServeurDUnMembre
    {
    public:
        // Keeps the first of the six ports it can both bind and listen on. If all are taken,
        // `prise` stays at -1 and `ecoute()` says so, since a constructor has no result to return.
        ServeurDUnMembre()
        {
            const int premier = quilmet::reseau::premierPort();

            for (int port = premier; port < premier + 6 && prise < 0; ++port)
            {
                const int s = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                // Lets a port be taken again while closed connections from an earlier run are
                // still waiting to expire on it.
                const int oui = 1;
                ::setsockopt (s, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));

                sockaddr_in adresse {};
                adresse.sin_family = AF_INET;
                adresse.sin_port = htons ((std::uint16_t) port);
                // Loopback only, so nothing outside this machine can connect.
                adresse.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

                // A port held by another program fails here. The socket is then closed before the
                // next try, which opens a new one.
                if (::bind (s, reinterpret_cast<sockaddr*> (&adresse), sizeof (adresse)) == 0 && ::listen (s, 16) == 0)
                    prise = s;
                else
                    ::close (s);
            }
        }

        // A descriptor of -1 is passed over. Once a member is adopted, `prise` is back at -1, so
        // the listening socket is not closed twice.
        ~ServeurDUnMembre()
        {
            for (int s : { prise, membre })
                if (s >= 0)
                    ::close (s);
        }

        bool ecoute() const noexcept { return prise >= 0; }

        /** Accepts members until the one announcing `id` has said hello. */
        bool accueillir (const juce::String& id, int ms)
        {
            // The counter has 32 bits and wraps after about 49 days. Taking the difference first
            // keeps the sum right: with `fin` at 5 and the counter at 4294967291, 10 ms are left.
            const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
            // The floor at 0 matters: poll takes a negative time as "wait for ever".
            const auto reste = [fin] { return juce::jmax (0, (int) (fin - juce::Time::getMillisecondCounter())); };

            // A single deadline covers all the connections tried, so a run of strangers cannot
            // stretch the wait.
            while (membre < 0 && prise >= 0 && reste() > 0)
            {
                pollfd arrivee { prise, POLLIN, 0 };

                // Time run out or a signal: either way the loop's own condition decides whether to
                // go on.
                if (::poll (&arrivee, 1, reste()) <= 0)
                    continue;

                const int client = ::accept4 (prise, nullptr, nullptr, SOCK_CLOEXEC);

                if (client < 0)
                    continue;

                // A member's first frame is its "bonjour".
                quilmet::reseau::Decoupeur decoupeur;
                // Filled once a whole frame has arrived. Left empty, it marks a client that hung
                // up, sent something unreadable or ran out of time.
                std::optional<std::string> charge;

                // TCP delivers a stream, so a frame may come in several pieces. They gather in
                // `decoupeur`, which is new for each client so that the bytes of two clients never
                // mix.
                while (! charge && reste() > 0)
                {
                    pollfd lecture { client, POLLIN, 0 };
                    char octets[8192];

                    if (::poll (&lecture, 1, reste()) <= 0)
                        continue;

                    const auto n = ::recv (client, octets, sizeof (octets), 0);

                    // 0 means the client hung up, a negative number an error. Both are tested
                    // first, so the cast to an unsigned size only sees a positive count.
                    if (n <= 0 || ! decoupeur.ajouter (octets, (std::size_t) n))
                        break;

                    charge = decoupeur.suivante();
                }

                // Without a frame this is a void var, whose members read as void too. The test
                // below then fails and the client is closed, with no special case.
                const auto bonjour = charge ? juce::JSON::parse (juce::String::fromUTF8 (charge->data(), (int) charge->size())) : juce::var();

                if (bonjour["type"].toString() == "bonjour" && bonjour["id"].toString() == id)
                    membre = client;
                else
                    ::close (client);
            }

            // Later members would sit connected in the backlog, hearing nothing.
            if (membre >= 0)
            {
                ::close (prise);
                // Ends this descriptor's life here: the system may give the same number to another
                // file, which the destructor would otherwise close.
                prise = -1;
            }

            return membre >= 0;
        }

        // Needs an adopted member, so `accueillir` must have returned true before.
        bool envoyer (const std::string& charge)
        {
            const auto octets = quilmet::reseau::trame (charge);

            for (std::size_t envoyes = 0; envoyes < octets.size();)
            {
                // `send` may take only part: if 60 bytes of 100 go, the next turn starts at byte
                // 60. MSG_NOSIGNAL turns a member that hung up into an error to report, where
                // SIGPIPE would end the whole test program.
                const auto n = ::send (membre, octets.data() + envoyes, octets.size() - envoyes, MSG_NOSIGNAL);

                if (n <= 0)
                    return false;

                envoyes += (std::size_t) n;
            }

            return true;
        }

        /** Drops what the member sent: it gives up on a peer that does not read. */
        void vider()
        {
            char octets[8192];
            // Never waits: with nothing to read, `recv` returns -1 at once, and 0 if the member
            // has hung up.
            while (::recv (membre, octets, sizeof (octets), MSG_DONTWAIT) > 0) {}
        }

    private:
        // -1 stands for none. The server goes from `prise` alone to `membre` alone, and does not
        // listen again.
        int prise = -1, membre = -1;
    };

    /** Runs the message loop until `condition` holds or `ms` have passed. */
    bool jusquA (const std::function<bool()>& condition, int ms)
    {
        const auto fin = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        // The condition is tested before the clock, so one that already holds succeeds even with
        // no time allowed.
        while (! condition())
        {
            // Read as a signed difference, so the deadline still works when the counter wraps.
            if ((juce::int32) (juce::Time::getMillisecondCounter() - fin) > 0)
                return false;

            // Short turns of 5 ms, so the condition is looked at often. What other threads post to
            // the message thread runs in here, so this must be called from the message thread.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }
}

TEST (OrvanelProcessor, ProprietesVuesParLHote)
{
    OrvanelProcessor p;
    EXPECT_EQ (p.getName(), "Orvanel");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Sortie");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);

    // The latency is read after preparation, the moment by which a host expects it to be settled.
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (OrvanelProcessor, DispositionsAcceptees)
{
    using S = juce::AudioChannelSet;
    struct Cas { const char* nom; Disposition d; bool accepte; };
    // The two accepted cases have the same set on both sides, mono or stereo. LCR and 5.1 show
    // that equal sides are not enough.
    const Cas cas[] {
        { "mono / mono", disposition (S::mono(), S::mono()), true },
        { "stéréo / stéréo", disposition (S::stereo(), S::stereo()), true },
        { "mono / stéréo", disposition (S::mono(), S::stereo()), false },
        { "stéréo / mono", disposition (S::stereo(), S::mono()), false },
        { "5.1 / 5.1", disposition (S::create5point1(), S::create5point1()), false },
        { "LCR / LCR", disposition (S::createLCR(), S::createLCR()), false },
        { "sortie coupée", disposition (S::disabled(), S::disabled()), false },
        { "sans entrée", disposition (S::disabled(), S::stereo()), false },
    };

    OrvanelProcessor p;
    for (const auto& c : cas)
        EXPECT_EQ (p.isBusesLayoutSupported (c.d), c.accepte) << c.nom;

    // Not the same as a disabled input: here the list of input buses is empty, so a check that
    // reads the first one without looking must not get away with it.
    Disposition sansBusEntree;
    sansBusEntree.outputBuses.add (S::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (sansBusEntree));
}

TEST (OrvanelProcessor, BusMonoPasseSansChangement)
{
    OrvanelProcessor p;
    // The layout comes before `prepareToPlay`, which has to prepare for the channels really in
    // use.
    ASSERT_TRUE (p.setBusesLayout (disposition (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    p.prepareToPlay (44100.0, 256);

    auto* mono = p.parametres.getParameter ("mono1");
    // The value is a position from 0 to 1, so this is the top of the range. A single channel has
    // no sides to fold in, so even then the samples must come out bit for bit.
    mono->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> tampon (1, 256), reference (1, 256);
    juce::MidiBuffer midi;

    // Several blocks, each with its own noise, because a change of setting may take effect
    // gradually and a first block alone could miss it.
    for (int bloc = 0; bloc < 8; ++bloc)
    {
        remplirBruit (tampon, bloc);
        reference.makeCopyOf (tampon);
        p.processBlock (tampon, midi);
        ASSERT_TRUE (identiques (tampon, reference, 0)) << "bloc " << bloc;
    }
}

TEST (OrvanelProcessor, CanauxEnTropMisAuSilence)
{
    // `premierEteint` is also the number of channels on the bus: those below it must pass
    // unchanged, those from it on must be silent.
    struct Cas { const char* nom; juce::AudioChannelSet bus; int canauxTampon; int premierEteint; };
    const Cas cas[] {
        { "stéréo, 4 canaux", juce::AudioChannelSet::stereo(), 4, 2 },
        { "mono, 3 canaux", juce::AudioChannelSet::mono(), 3, 1 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OrvanelProcessor p;
        ASSERT_TRUE (p.setBusesLayout (disposition (c.bus, c.bus)));
        p.prepareToPlay (48000.0, 128);

        juce::AudioBuffer<float> tampon (c.canauxTampon, 128), reference;
        // The surplus channels get noise too. Left empty, they would be silent without the
        // processor doing anything.
        remplirBruit (tampon, 7);
        reference.makeCopyOf (tampon);
        juce::MidiBuffer midi;
        p.processBlock (tampon, midi);

        for (int canal = c.premierEteint; canal < c.canauxTampon; ++canal)
            EXPECT_EQ (tampon.getMagnitude (canal, 0, 128), 0.0f) << "canal " << canal;

        // At neutral settings the processed channels come back unchanged.
        for (int canal = 0; canal < c.premierEteint; ++canal)
            EXPECT_TRUE (identiques (tampon, reference, canal)) << "canal " << canal;
    }
}

TEST (OrvanelProcessor, BlocVideEtTamponSansCanal)
{
    OrvanelProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    // Neither odd call has a result to check: they must simply return. The ordinary block
    // afterwards shows that they left nothing disturbed.
    juce::AudioBuffer<float> vide (2, 0);
    p.processBlock (vide, midi);

    juce::AudioBuffer<float> sansCanal;
    p.processBlock (sansCanal, midi);

    juce::AudioBuffer<float> tampon (2, 64), reference;
    remplirBruit (tampon, 3);
    reference.makeCopyOf (tampon);
    p.processBlock (tampon, midi);
    EXPECT_TRUE (identiques (tampon, reference, 0));
    EXPECT_TRUE (identiques (tampon, reference, 1));
}

TEST (OrvanelProcessor, RappelAudioSansAllocationNiVerrou)
{
    using orvanel::JeuInstructions;

    using orvanel::Ecoute;
    enum class Situation { repos, autoReglage, lienOccupe, ecoute, ecouteChangeante };
    // `ecoute` is used only by `Situation::ecoute`. Its first field has one bit per band in solo,
    // so 0b1001 means two bands, and its last field is mono.
    struct Cas { const char* nom; Situation situation; Ecoute ecoute {}; };
    const Cas situations[] {
        { "au repos", Situation::repos },
        // The Auto setting listens through the first half and is full after
        // it: both capture paths are counted.
        { "Auto en écoute, puis capture pleine", Situation::autoReglage },
        // The message thread applies the server's settings while blocks run.
        { "lien occupé", Situation::lienOccupe },
        // Each listening mode held, and modes changing every few blocks (so
        // that blocks keep starting, ending and turning around fades).
        { "solo d'une bande", Situation::ecoute, { 0b0010, Ecoute::Signal::tout, false } },
        { "deux bandes en solo", Situation::ecoute, { 0b1001, Ecoute::Signal::tout, false } },
        { "côtés seuls", Situation::ecoute, { 0, Ecoute::Signal::cotesSeuls, false } },
        { "milieu seul", Situation::ecoute, { 0, Ecoute::Signal::milieuSeul, false } },
        { "mono", Situation::ecoute, { 0, Ecoute::Signal::tout, true } },
        { "mono sur un solo", Situation::ecoute, { 0b0100, Ecoute::Signal::tout, true } },
        { "écoute changeante", Situation::ecouteChangeante },
    };

    for (const auto jeu : { JeuInstructions::portable, JeuInstructions::avx2, JeuInstructions::avx512 })
    {
        // A missing instruction set is skipped with a line of output, not failed, so a pass on an
        // older processor covers fewer kernels.
        if (! orvanel::disponible (jeu))
        {
            std::cout << "[          ] noyau " << orvanel::nomDuJeu (jeu) << " : absent de ce processeur\n";
            continue;
        }

        for (const auto& cas : situations)
        {
            SCOPED_TRACE (std::string (orvanel::nomDuJeu (jeu)) + ", " + cas.nom);

            // Up before the processor, whose member tries the ports as it starts.
            std::optional<ServeurDUnMembre> serveur;
            // Declared ahead of `p`, the server also outlives it, since locals are destroyed in
            // reverse order: the member never sees its server vanish first.
            if (cas.situation == Situation::lienOccupe)
                serveur.emplace();

            OrvanelProcessor p;
            p.prepareToPlay (48000.0, 512);
            p.moteur.utiliser (jeu);
            // Stops here if the choice did not take, or the counts below would be credited to a
            // kernel that never ran.
            ASSERT_EQ (p.moteur.jeuUtilise(), jeu);

            // 0.7 is a position in each parameter's range, not a value in its own unit.
            for (const auto& id : orvanel::parametres::ids())
                p.parametres.getParameter (id)->setValueNotifyingHost (0.7f);

            if (cas.situation == Situation::autoReglage)
            {
                p.reglageAuto.lancer();
                ASSERT_TRUE (p.reglageAuto.enEcoute());
            }

            if (serveur)
            {
                // An ASSERT may still leave the test here, because the audio thread has not been
                // started.
                ASSERT_TRUE (serveur->ecoute());
                ASSERT_TRUE (serveur->accueillir (p.membre.id, 10000));
            }

            if (cas.situation == Situation::ecoute)
                p.ecoute.poser (cas.ecoute);

            // Three channels on a stereo bus, so that the silencing of surplus channels is counted
            // as well.
            juce::AudioBuffer<float> tampon (3, 512);
            juce::MidiBuffer midi;
            remplirBruit (tampon, 1);

            // The host's audio thread; without the link, this one (the message
            // thread) stays out of the way, so that Auto keeps listening.
            std::atomic<bool> assez { cas.situation != Situation::lienOccupe };
            std::atomic<int> blocs { 0 };
            // Plain variables are enough: the audio thread writes them after its last block, and
            // they are read only after `join`.
            std::size_t allocations = 0, verrous = 0;
            std::string premiers;

            std::thread audio ([&] {
                // Built inside the thread, so the cost of starting it is left out. It must count
                // this thread alone, since the message thread builds strings meanwhile in the link
                // case.
                essais::CompteurAllocations compteur;

                // At least 2000 blocks, and in the link case as many more as the settings need to
                // arrive. Sizes run through 1, 38, 75 and so on, never above the 512 announced to
                // `prepareToPlay`. `vue` only points into `tampon`, so making it adds no
                // allocation to the count.
                for (int bloc = 0; bloc < 2000 || ! assez.load(); ++bloc)
                {
                    // Irregular block sizes, down to a single sample.
                    juce::AudioBuffer<float> vue (tampon.getArrayOfWritePointers(), 3, 1 + (bloc * 37) % 512);

                    // The three remainders keep the fields out of step: block 3 gives bands
                    // 0b0011, signal 0 and no mono, block 9 gives 0b1001, signal 1 and mono.
                    // `poser` runs on the audio thread here, so it is counted too.
                    if (cas.situation == Situation::ecouteChangeante && bloc % 3 == 0)
                        p.ecoute.poser ({ (std::uint8_t) (bloc % 16), (Ecoute::Signal) (bloc % 5 % 3), bloc % 7 < 3 });

                    p.processBlock (vue, midi);
                    blocs.store (bloc + 1);
                }

                // The counts must be read before `premiers` is built, since joining those texts
                // allocates memory itself.
                allocations = compteur.allocations();
                verrous = compteur.verrous();
                premiers = std::string ("première allocation : ") + compteur.premiereAllocation()
                         + ", premier verrou : " + compteur.premierVerrou();
            });

            if (serveur)
            {
                // No ASSERT until the audio thread is joined.
                EXPECT_TRUE (jusquA ([&] { return blocs.load() > 0; }, 10000));

                int appliques = 0;
                // Reads the value in the parameter's own unit, the same unit the messages carry,
                // not the position from 0 to 1.
                const auto brut = [&] (const char* id) { return p.parametres.getRawParameterValue (id)->load(); };

                for (int tour = 0; tour < 6; ++tour)
                {
                    // From the second round on, each value differs from the one before. Sending
                    // the same one again would look applied at once, without the message having
                    // arrived.
                    const std::pair<const char*, float> reglages[] {
                        { "coupe1", tour % 2 == 0 ? 200.0f : 900.0f },
                        { "elargir2", tour % 2 == 0 ? 20.0f : 80.0f },
                        { "mono4", tour % 2 == 0 ? 40.0f : 0.0f },
                    };

                    for (const auto& reglage : reglages)
                    {
                        const auto* id = reglage.first;
                        const auto valeur = reglage.second;
                        const juce::String message = R"({"type": "regler", "parametre": ")" + juce::String (id)
                                                   + R"(", "brut": )" + juce::String (valeur) + "}";
                        // A failed send skips the wait of five seconds. `vider` is part of the
                        // condition so that the member is read on every turn. The 0.01 leaves room
                        // for rounding.
                        const bool applique = serveur->envoyer (message.toStdString())
                                           && jusquA ([&] { serveur->vider(); return std::abs (brut (id) - valeur) < 0.01f; }, 5000);
                        EXPECT_TRUE (applique) << message;
                        appliques += applique ? 1 : 0;
                    }
                }

                // Six rounds of three settings.
                EXPECT_EQ (appliques, 18);
            }

            // Must come before `join`: in the link case the audio thread goes on until it sees
            // this, and the join would never return.
            assez = true;
            audio.join();

            // Not an equality, because the link case runs past 2000 blocks while it waits for the
            // settings.
            EXPECT_GE (blocs.load(), 2000);
            EXPECT_EQ (allocations, 0u) << premiers;
            EXPECT_EQ (verrous, 0u) << premiers;

            if (cas.situation == Situation::autoReglage)
            {
                // Proves that the capture did fill up. The 2000 blocks carry about 513,000
                // samples, nearly 11 seconds at 48 kHz, and the capture has to be shorter than
                // that.
                EXPECT_EQ (p.reglageAuto.ecrits(), p.reglageAuto.longueurCapture());
            }
        }
    }

    // The counter does see what the callback would do wrong.
    essais::CompteurAllocations temoin;
    auto fuite = std::make_unique<std::vector<float>> (16);
    // Nobody else wants this mutex, and its lock must still be counted: one that happens to be
    // free in a test may be held in a real session.
    std::mutex m;
    { std::lock_guard<std::mutex> verrou (m); }
    // Without these two lines, a counter that was not hooked in would report 0 everywhere and the
    // whole test would pass for nothing.
    EXPECT_GE (temoin.allocations(), 1u);
    EXPECT_GE (temoin.verrous(), 1u);
}
