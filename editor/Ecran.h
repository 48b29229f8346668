#pragma once

#include "Fenetre.h"

#include <array>
#include <cstdint>

namespace corla::editeur
{

// The pitch display: four seconds of sung and corrected pitch over a grid of the allowed notes, and the
// note panel with the target note and the cents meter.
//
// Message thread only. The editor calls actualiser() on each of its refreshes: it reads the processor's
// history without locks, up to the write counter it takes, and the live settings; a paint draws what the
// last update took, so it never chases the writer.
class Fenetre::Ecran final : public juce::Component, public juce::SettableTooltipClient
{
public:
    // Hops shown by the plot (4 s of 10 ms points) and by the note panel (50 ms).
    static constexpr int points = 400;
    static constexpr int pointsNote = 5;

    // The `points` history points before a write counter, oldest first; 0 where a point is unvoiced, was
    // never written or may have been overwritten since the counter was taken. The display's frame is the
    // one of the allowed notes: `corrigee` is the output pitch without the Transpose it holds, the pitch
    // the singer is pulled to.
    struct Releve
    {
        std::array<float, points> entree{}, corrigee{}, cible{}, transposition{};

        bool operator== (const Releve& autre) const noexcept
        {
            return entree == autre.entree && corrigee == autre.corrigee && cible == autre.cible &&
                   transposition == autre.transposition;
        }
    };
    static Releve relever (const Historique& historique, int32_t position) noexcept;

    explicit Ecran (corla::Processeur& processeurAffiche);

    // One refresh: takes the points it shows, note mask and tonic, eases the range, and asks for a
    // repaint only when something shown changed or the range is still moving (a silent history
    // scrolling past an empty plot changes nothing). Returns whether it did.
    bool actualiser();
    // Re-aims the vertical range at the voiced points of the window and takes one easing step.
    void majCentre();

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getCentre() const noexcept { return centre; }
    float getCentreVise() const noexcept { return centreVise; }
    float getDemiHauteur() const noexcept { return demiHauteur; }
    float getDemiHauteurVisee() const noexcept { return demiHauteurVisee; }
    juce::Rectangle<float> getZoneCourbes() const noexcept { return zoneCourbes; }
    juce::Rectangle<float> getZoneNote() const noexcept { return zoneNote; }
    // The screen y of pitch `hauteur` (MIDI) under the current range, and the x of hop k (0 = oldest).
    float yDe (float hauteur) const noexcept;
    float xDe (int k) const noexcept;

private:
    // What the note panel shows: the last `pointsNote` hops, voiced ones only.
    struct Note
    {
        bool voix = false;          // a voiced hop whose target is a note
        float cible = 0.0f;         // the newest voiced hop's target, MIDI
        float transposition = 0.0f; // and the Transpose it was heard with, semitones
        double ecartEntree = 0.0;   // mean sung pitch minus the target, cents
        double ecartSortie = 0.0;   // mean corrected pitch (without Transpose) minus the target, cents
    };
    static Note noteDe (const Releve& releve) noexcept;

    void dessinerGrille (juce::Graphics& g) const;
    void dessinerCourbes (juce::Graphics& g) const;
    void dessinerNote (juce::Graphics& g) const;
    void dessinerCible (juce::Graphics& g, float y0) const;
    void dessinerMetre (juce::Graphics& g, juce::Rectangle<float> piste) const;
    void dessinerLectures (juce::Graphics& g, float y) const;
    void dessinerLegende (juce::Graphics& g) const;
    void dessinerConseil (juce::Graphics& g) const;

    corla::Processeur& processeur;
    int toniqueVue = 0;
    uint16_t masqueVu = 0x0FFF;
    float centre = 60.0f, centreVise = 60.0f;
    float demiHauteur = 7.5f, demiHauteurVisee = 7.5f;
    juce::Rectangle<float> zoneCourbes, zoneNote;
    // Taken by the last update: paint draws these and reads nothing else of the processor.
    Releve releveVu;
    Note noteVue;

    JUCE_DECLARE_NON_COPYABLE (Ecran)
};

} // namespace corla::editeur
