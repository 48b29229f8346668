#pragma once

// A window on a prepared processor, the host's view of its parameters, and pixel counts on snapshots.
#include "Bouton.h"
#include "BoutonAuto.h"
#include "Fenetre.h"
#include "Pixels.h"
#include "Processeur.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

struct Fenetre : testing::Test
{
    Fenetre() { processeur.prepareToPlay (48000.0, 512); }

    // The control of the window named `id` (its component ID), of class T.
    template <typename T> T& enfant (const char* id)
    {
        if (auto* t = dynamic_cast<T*> (editeur->findChildWithID (id)))
            return *t;
        throw std::runtime_error (std::string ("no control ") + id);
    }

    // The knob of parameter `id`.
    corla::editeur::Fenetre::Bouton& bouton (const char* id)
    {
        return enfant<corla::editeur::Fenetre::Bouton> (id);
    }
    corla::editeur::Fenetre::BoutonAuto& boutonAuto()
    {
        return enfant<corla::editeur::Fenetre::BoutonAuto> ("auto");
    }

    // The window's controls: every child but the tooltip window.
    std::vector<juce::Component*> controles() const
    {
        std::vector<juce::Component*> liste;
        for (auto* c : editeur->getChildren())
            if (dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
                liste.push_back (c);
        return liste;
    }

    float brut (const char* id) { return processeur.getParametres().getRawParameterValue (id)->load(); }

    // One silent block with `midi` as the MIDI input, as the host gives it.
    void jouerMidi (juce::MidiBuffer midi)
    {
        juce::AudioBuffer<float> bloc (2, 512);
        bloc.clear();
        processeur.processBlock (bloc, midi);
    }
    // Key `note` pressed (or released) on channel 1.
    void toucher (int note, bool enfoncee)
    {
        juce::MidiBuffer midi;
        midi.addEvent (enfoncee ? juce::MidiMessage::noteOn (1, note, juce::uint8 (100))
                                : juce::MidiMessage::noteOff (1, note),
                       0);
        jouerMidi (std::move (midi));
    }

    juce::Image instantane (float echelle = 1.0f)
    {
        return editeur->createComponentSnapshot (editeur->getLocalBounds(), true, echelle);
    }

    corla::Processeur processeur;
    std::unique_ptr<corla::editeur::Fenetre> editeur = std::make_unique<corla::editeur::Fenetre> (processeur);
};

// What the host hears of the parameters, in order: "+id" when a gesture begins, "id=v" for a change
// (v the raw value, rounded), "-id" when the gesture ends.
struct Gestes final : juce::AudioProcessorListener
{
    explicit Gestes (juce::AudioProcessor& suivi) : processeur (suivi) { processeur.addListener (this); }
    ~Gestes() override { processeur.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float valeur) override
    {
        auto& p = parametre (index);
        journal.push_back (p.getParameterID().toStdString() + "=" +
                           std::to_string (juce::roundToInt (p.convertFrom0to1 (valeur))));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        journal.push_back ("+" + parametre (index).getParameterID().toStdString());
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        journal.push_back ("-" + parametre (index).getParameterID().toStdString());
    }

    // The entries about parameter `id` alone.
    std::vector<std::string> de (const std::string& id) const
    {
        std::vector<std::string> choisies;
        for (const auto& e : journal)
            if (e == "+" + id || e == "-" + id || e.rfind (id + "=", 0) == 0)
                choisies.push_back (e);
        return choisies;
    }

    juce::RangedAudioParameter& parametre (int index) const
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (processeur.getParameters()[index]);
    }

    juce::AudioProcessor& processeur;
    std::vector<std::string> journal;
};
