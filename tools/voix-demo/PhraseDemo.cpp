/*
 * Builds two fixed sung phrases and the voice settings to sing them with; no audio is computed
 * here. Each function fills a fresh local object and returns it by value, so calls share no state
 * and can come in any order. The demo program hands one phrase and the voice to chanter, which
 * gives the signal it writes out.
 */
#include "PhraseDemo.h"

namespace corla::demo
{

namespace
{
// A3, B3, C4, D4, E4, F4, G4, A4.
constexpr double LA3 = 57, SI3 = 59, DO4 = 60, RE4 = 62, MI4 = 64, FA4 = 65, SOL4 = 67, LA4 = 69;
// Pitches count in semitones, so a detuning in cents is divided by 100: DO4 + cents (35) is 60.35.
constexpr double cents (double c)
{
    return c / 100.0;
}
} // namespace

corla::voix::Partition phraseDemo()
{
    using corla::voix::Voyelle;
    corla::voix::Partition p;
    // The order of the chain is the order of the song. Vowel and vibrato calls come before the
    // notes they are meant for, and a depth of 0.0 precedes the short notes. Offsets stay within
    // 40 cents, under half a semitone, so the nearest semitone is still the named note: MI4 +
    // cents (40) is 64.40, nearest 64.
    p.silence (0.3)
        .voyelle (Voyelle::A)
        .vibrato (5.5, 0.0)
        .plosive (0.03)
        .note (LA3, 0.45)
        .note (DO4 + cents (35), 0.40)
        .voyelle (Voyelle::O)
        .vibrato (5.5, 35.0)
        .note (MI4 - cents (30), 0.75)
        .plosive (0.03)
        .voyelle (Voyelle::E)
        .vibrato (5.5, 0.0)
        .note (RE4 + cents (25), 0.35)
        .note (DO4 - cents (40), 0.35)
        .note (SI3 + cents (20), 0.35)
        .voyelle (Voyelle::A)
        .vibrato (5.2, 40.0)
        .note (LA3 - cents (15), 0.90)
        .souffle (0.35)
        .fricativeS (0.12)
        .voyelle (Voyelle::I)
        .vibrato (5.5, 0.0)
        .note (MI4 + cents (40), 0.40)
        .note (FA4 - cents (30), 0.35)
        .note (SOL4 + cents (10), 0.35)
        .voyelle (Voyelle::A)
        .vibrato (5.5, 30.0)
        .note (LA4 - cents (35), 0.70)
        .voyelle (Voyelle::OU)
        .vibrato (5.5, 0.0)
        .note (MI4 - cents (20), 0.35)
        .vibrato (5.3, 40.0)
        .note (LA3 + cents (30), 1.00)
        .silence (0.3);
    return p;
}

corla::voix::Partition phraseContinue()
{
    using corla::voix::Voyelle;
    corla::voix::Partition p;
    // No silence or breath call belongs in this chain, since pauses would dilute the measures made
    // on it. The glide aims at 67.20 before the note at 69.02, and the leap then drops about five
    // semitones to 64.
    p.voyelle (Voyelle::A)
        .vibrato (5.5, 25.0)
        .note (MI4 + cents (15), 0.60)
        .note (RE4 - cents (20), 0.40)
        .note (DO4 + cents (5), 0.40)
        .voyelle (Voyelle::O)
        .vibrato (5.8, 45.0)
        .note (LA3 - cents (25), 0.90)
        .plosive (0.02)
        .voyelle (Voyelle::E)
        .vibrato (5.5, 0.0)
        .note (DO4 + cents (30), 0.30)
        .note (MI4 - cents (10), 0.30)
        .glissando (SOL4 + cents (20), 0.25)
        .vibrato (5.2, 35.0)
        .note (LA4 + cents (2), 0.80)
        .voyelle (Voyelle::I)
        .saut (MI4, 0.45)
        .note (FA4 + cents (40), 0.35)
        .voyelle (Voyelle::OU)
        .note (RE4 - cents (35), 0.45)
        .fricativeF (0.05)
        .voyelle (Voyelle::A)
        .vibrato (5.5, 30.0)
        .note (SI3 + cents (10), 0.40)
        .glissando (DO4 - cents (15), 0.20)
        .vibrato (5.0, 50.0)
        .note (LA3, 1.20);
    return p;
}

corla::voix::Voix chanteurDemo()
{
    corla::voix::Voix v;
    // Only this field and the next are set; the others keep the defaults of Voix.
    v.niveauRms = 0.15;
    // A constant, because the demo file must come out the same on each run; another value may
    // change its bytes.
    v.graine = 2024;
    return v;
}

} // namespace corla::demo
