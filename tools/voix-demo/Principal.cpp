// corla-voix: writes the demo voice, a synthetic sung phrase in A minor with notes off pitch, as a
// 48 kHz 16-bit mono WAV file. The same build always writes the same bytes.

#include "PhraseDemo.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fputs ("Usage: corla-voix OUTPUT.wav\n", stderr);
        return 2;
    }
    constexpr int frequence = 48000;
    const auto rendu =
        corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), frequence);
    if (!corla::voix::ecrireWav (argv[1], {rendu.signal}, frequence, 16))
    {
        std::fprintf (stderr, "corla-voix: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf ("%s: %.2f s\n", argv[1], static_cast<double> (rendu.signal.size()) / frequence);
    return 0;
}
