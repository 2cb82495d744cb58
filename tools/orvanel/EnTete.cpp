/*
 * Reads the structure of a WAV, AIFF or FLAC file without decoding it, to learn how much audio it
 * announces and how much it holds. `lireEnTete` picks the family from the first 12 bytes and hands
 * over to one reader per family. WAV and AIFF share one walk over chunks, to which each passes
 * functions for sizes, the start of the samples and other chunks; FLAC walks its metadata blocks.
 * Results gather in one `EnTete`, and damage is reported through `abime`.
 */
#include "EnTete.h"
#include "Erreurs.h"
#include "Texte.h"

#include <algorithm>
#include <limits>

namespace outil
{
namespace
{
    /** Reads exactly `n` bytes at `position`, or false. */
    bool lire (juce::InputStream& flux, juce::int64 position, void* destination, int n)
    {
        // A short read at the end of the file counts as a failure, so callers never use a partly
        // filled buffer.
        return flux.setPosition (position) && flux.read (destination, n) == n;
    }

    juce::uint32 petitBout32 (const juce::uint8* o) { return juce::ByteOrder::littleEndianInt (o); }
    juce::uint32 grosBout32 (const juce::uint8* o)  { return juce::ByteOrder::bigEndianInt (o); }
    bool est (const juce::uint8* o, const char* nom) { return std::memcmp (o, nom, 4) == 0; }

    // The bytes come from the file and go into a message, so those outside printable ASCII become
    // question marks: 'd', 0x00, 'a', 0x80 gives "d?a?".
    juce::String nomDeBloc (const juce::uint8* o)
    {
        juce::String n;
        for (int i = 0; i < 4; ++i)
            n += juce::isPositiveAndBelow ((int) o[i], 0x7f) && o[i] >= 0x20 ? juce::String::charToString ((juce::juce_wchar) o[i]) : "?";
        return n;
    }

    /** Walks the chunks after a 12-byte form header. A chunk that does not
        fit in the file is an error before the samples, the end of what the
        decoder sees after them. */
    template <typename Taille, typename Debut, typename Autre>
    void parcourir (juce::InputStream& flux, const juce::File& fichier, EnTete& e, const char* blocEchantillons,
                    Taille&& tailleAnnoncee, Debut&& debutDans, Autre&& autreBloc)
    {
        const auto total = flux.getTotalLength();
        bool trouve = false;

        // Fewer than 8 bytes left cannot hold a chunk header and are ignored. Each turn advances
        // by at least 8, so the walk ends even over empty chunks.
        for (juce::int64 position = 12; position + 8 <= total;)
        {
            juce::uint8 tete[8];

            if (! lire (flux, position, tete, 8))
                break;

            // A size past any file (RF64 gives 64 bits) is held where the
            // sums below cannot overflow: it is past the end all the same.
            const auto corps = position + 8;
            const auto taille = juce::jlimit ((juce::int64) 0, total + 2, (juce::int64) tailleAnnoncee (tete));
            // Chunks start at even positions: a body of 5 bytes is followed by one of padding, and
            // the next header is 6 bytes after `corps`.
            const auto fin = corps + taille + (taille & 1);

            if (est (tete, blocEchantillons))
            {
                const auto debut = debutDans (corps);

                // Also catches the -1 that the AIFF reader returns when it cannot read the offset.
                if (debut < corps || debut > total)
                    break;

                // A sample chunk running past the end is no error here; the two counts let the
                // caller see it. In a 1000-byte file, samples at 44 announcing 2000 bytes are held
                // to 1002, so 1002 are announced and 956 present. A second sample chunk would
                // replace these figures.
                e.octetsAnnonces = juce::jmax ((juce::int64) 0, corps + taille - debut);
                e.octetsPresents = juce::jmax ((juce::int64) 0, juce::jmin (corps + taille, total) - debut);
                trouve = true;
            }
            else if (fin > total)
            {
                if (! trouve)
                    abime (fichier, utf8 ("bloc « ") + nomDeBloc (tete) + utf8 (" » plus long que le fichier"));

                // The visible length stops at the header of the chunk that does not fit, leaving
                // out both it and whatever follows.
                e.longueurVisible = position;
                return;
            }
            else
            {
                // The size passed on covers the 8-byte header and the padding as well as the body.
                autreBloc (tete, position, fin - position);
            }

            position = fin;
        }

        if (! trouve)
            abime (fichier, utf8 ("pas de données audio"));
    }

    void lireWav (juce::InputStream& flux, const juce::File& fichier, EnTete& e, bool rf64)
    {
        // RF64 gives the data length in its "ds64" chunk, right after the form.
        juce::int64 longueurDs64 = -1;

        if (rf64)
        {
            juce::uint8 ds64[8 + 16];

            if (! lire (flux, 12, ds64, (int) sizeof (ds64)) || ! est (ds64, "ds64") || petitBout32 (ds64 + 4) < 28)
                abime (fichier, utf8 ("RF64 sans bloc « ds64 »"));

            // After the 8 bytes of chunk header come the RIFF size, then the data size at 16. It
            // is capped before the conversion, since a value with the top bit set would turn
            // negative.
            longueurDs64 = (juce::int64) std::min<juce::uint64> (juce::ByteOrder::littleEndianInt64 (ds64 + 16),
                                                                 (juce::uint64) std::numeric_limits<juce::int64>::max());
        }

        parcourir (flux, fichier, e, "data",
                   [&] (const juce::uint8* tete) -> juce::int64
                   {
                       const auto t = petitBout32 (tete + 4);
                       // The 64-bit length replaces the chunk's own only when that field holds
                       // 0xffffffff; an RF64 file with a real 32-bit size there keeps it.
                       return rf64 && est (tete, "data") && t == 0xffffffffu && longueurDs64 >= 0 ? longueurDs64 : (juce::int64) t;
                   },
                   [] (juce::int64 corps) { return corps; },
                   [&] (const juce::uint8* tete, juce::int64 debut, juce::int64 taille)
                   {
                       // WAVE_FORMAT_EXTENSIBLE holds the mask 20 bytes into its 40.
                       juce::uint8 format[24];

                       if (est (tete, "fmt "))
                       {
                           // `taille` includes the chunk header, hence 8 + 40. A "fmt " chunk that
                           // is not extensible clears the mask, so the last one read decides.
                           if (taille >= 8 + 40 && lire (flux, debut + 8, format, 24) && (format[0] | (format[1] << 8)) == 0xfffe)
                               e.masqueCanaux = petitBout32 (format + 20);
                           else
                               e.masqueCanaux.reset();
                       }
                       // Not what only describes the samples' layout, nor peaks
                       // computed from the samples, stale once they change.
                       else if (! est (tete, "fact") && ! est (tete, "ds64") && ! est (tete, "JUNK") && ! est (tete, "junk")
                                && ! est (tete, "PAD ") && ! est (tete, "PEAK") && ! est (tete, "levl"))
                       {
                           // Only the place and length are kept, in file order, for chunks before
                           // and after the samples alike.
                           e.blocs.push_back ({ debut, taille });
                       }
                   });
    }

    void lireAiff (juce::InputStream& flux, const juce::File& fichier, EnTete& e)
    {
        // SSND starts with the offset of the first sample and a block size.
        parcourir (flux, fichier, e, "SSND",
                   [] (const juce::uint8* tete) { return (juce::int64) grosBout32 (tete + 4); },
                   [&flux] (juce::int64 corps)
                   {
                       juce::uint8 decalage[4];
                       // The samples start after these two 4-byte fields plus the offset. With an
                       // offset of 0 and a chunk size of 4008, 4000 bytes are announced.
                       return lire (flux, corps, decalage, 4) ? corps + 8 + grosBout32 (decalage) : (juce::int64) -1;
                   },
                   [] (const juce::uint8*, juce::int64, juce::int64) {});
    }

    void lireFlac (juce::InputStream& flux, const juce::File& fichier, EnTete& e)
    {
        const auto total = flux.getTotalLength();

        // The stream information comes first: 34 bytes after its 4-byte header.
        juce::uint8 info[4 + 34];

        // The low 7 bits of the first byte are the block's type, 0 for the stream information; the
        // top bit marks the last block and is masked off.
        if (! lire (flux, 4, info, (int) sizeof (info)) || (info[0] & 0x7f) != 0)
            abime (fichier, utf8 ("FLAC sans informations de flux"));

        // The count has 36 bits: the low half of byte 13 of the body, then four whole bytes. A
        // half of 1 followed by zeros is 4294967296. FLAC uses zero for an unknown count, and it
        // is passed on as it is.
        const auto* compte = info + 4 + 13;
        e.echantillonsAnnonces = ((juce::uint64) (compte[0] & 0x0f) << 32) | grosBout32 (compte + 1);

        // Each metadata block must fit in the file.
        for (juce::int64 position = 4;;)
        {
            juce::uint8 tete[4];

            if (! lire (flux, position, tete, 4))
                abime (fichier, utf8 ("métadonnées FLAC coupées"));

            // The length is 24 bits, most significant first, and leaves out the 4-byte header: 00
            // 01 02 moves on by 4 + 258.
            position += 4 + (((juce::int64) tete[1] << 16) | ((juce::int64) tete[2] << 8) | tete[3]);

            // Checked before the last-block flag, so that the final block must fit too.
            if (position > total)
                abime (fichier, utf8 ("métadonnées FLAC plus longues que le fichier"));

            if ((tete[0] & 0x80) != 0)
                break;
        }
    }
}

EnTete lireEnTete (juce::InputStream& flux, const juce::File& fichier)
{
    EnTete e;
    // The whole file is visible unless the chunk walk shortens it. A file under 12 bytes, or of no
    // family known here, comes back with just this set.
    e.longueurVisible = flux.getTotalLength();
    juce::uint8 forme[12] {};

    if (! lire (flux, 0, forme, 12))
        return e;

    if ((est (forme, "RIFF") || est (forme, "RF64")) && est (forme + 8, "WAVE"))
    {
        e.famille = EnTete::Famille::wav;
        lireWav (flux, fichier, e, est (forme, "RF64"));
    }
    else if (est (forme, "FORM") && (est (forme + 8, "AIFF") || est (forme + 8, "AIFC")))
    {
        e.famille = EnTete::Famille::aiff;
        lireAiff (flux, fichier, e);
    }
    else if (est (forme, "fLaC"))
    {
        e.famille = EnTete::Famille::flac;
        lireFlac (flux, fichier, e);
    }

    // The readers leave the stream wherever they stopped; the caller gets it back at the start.
    flux.setPosition (0);
    return e;
}
}
