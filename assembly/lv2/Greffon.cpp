#include "Greffon.h"

#include "Atomes.h"
#include "EtatBase64.h"
#include "Fenetre.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstring>

namespace corla::lv2
{

namespace
{

// Without a block length from the host, the buffers hold this many samples and longer runs are cut.
constexpr int blocParDefaut = 4096;
// Room for the MIDI events of one piece of a block.
constexpr size_t octetsMidi = 16384;
// How often the parameter objects catch up with values taken from the ports.
constexpr int rattrapageMs = 20;

// The host's longest block, or its usual one, when its options say so.
int tailleBlocDe (const LV2_Options_Option* options, const LV2_URID_Map& carte)
{
    const LV2_URID entier = carte.map (carte.handle, LV2_ATOM__Int);
    for (const char* cle : {LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength})
    {
        const LV2_URID urid = carte.map (carte.handle, cle);
        for (auto* o = options; o != nullptr && (o->key != 0 || o->value != nullptr); ++o)
            if (o->key == urid && o->type == entier && o->size == sizeof (int32_t))
            {
                const int32_t taille = *static_cast<const int32_t*> (o->value);
                if (taille > 0)
                    return taille;
            }
    }
    return blocParDefaut;
}

std::unique_ptr<corla::Processeur> processeurLv2()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processeur = std::make_unique<corla::Processeur>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processeur->fabriqueEditeur = corla::editeur::Fenetre::ouvrir;
    return processeur;
}

} // namespace

std::unique_ptr<Greffon> Greffon::creer (double frequence, const LV2_Feature* const* fonctions)
{
    const auto* carte = donneesDe<const LV2_URID_Map> (fonctions, LV2_URID__map);
    if (carte == nullptr)
        return nullptr;
    const auto* options = donneesDe<const LV2_Options_Option> (fonctions, LV2_OPTIONS__options);
    return std::make_unique<Greffon> (frequence, *carte, tailleBlocDe (options, *carte));
}

Greffon::Greffon (double f, const LV2_URID_Map& c, int taille)
    : processeur (processeurLv2()), controles (processeur->getParametres()), frequence (f),
      tailleBloc (taille), carte (c), uridSequence (carte.map (carte.handle, LV2_ATOM__Sequence)),
      uridMidi (carte.map (carte.handle, LV2_MIDI__MidiEvent)),
      uridChaine (carte.map (carte.handle, LV2_ATOM__String)),
      uridCleEtat (carte.map (carte.handle, cleEtat().toRawUTF8()))
{
    tampon.setSize (static_cast<int> (nbCanaux), tailleBloc);
    midi.ensureSize (octetsMidi);
    // The rate is known before activation, for a window opened earlier.
    processeur->setRateAndBufferSizeDetails (frequence, tailleBloc);
    startTimer (rattrapageMs);
}

Greffon::~Greffon()
{
    // The host ends an instance on a thread of its own, while the timers of the processor, of Auto and of
    // this instance, and the leader's callbacks, run on JUCE's message thread: under the message manager's
    // lock none of them is running while the instance goes, and none starts.
    const juce::MessageManagerLock verrou;
    stopTimer();
    processeur.reset();
}

void Greffon::connecter (uint32_t port, void* donnees) noexcept
{
    if (const int k = parametreDuPort (port); k >= 0)
        controles.connecter (static_cast<uint32_t> (k), static_cast<const float*> (donnees));
    else if (port < premiereSortieAudio)
        entrees[port - premiereEntreeAudio] = static_cast<const float*> (donnees);
    else if (port < premierParametre)
        sorties[port - premiereSortieAudio] = static_cast<float*> (donnees);
    else if (port == portLatence)
        latence = static_cast<float*> (donnees);
    else if (port == portActif)
        actif = static_cast<const float*> (donnees);
    else if (port == portMidiEntree)
        midiEntree = static_cast<const LV2_Atom_Sequence*> (donnees);
    else if (port == portMidiSortie)
        midiSortie = static_cast<LV2_Atom_Sequence*> (donnees);
}

// Hosts activate before the first run and after each deactivation: the engine starts again from silence.
void Greffon::activer()
{
    processeur->prepareToPlay (frequence, tailleBloc);
}

void Greffon::traiter (uint32_t nbEchantillons) noexcept
{
    controles.lire();
    if (midiSortie != nullptr)
    {
        // The host gives the room it has in the atom's size.
        capaciteSortieMidi = midiSortie->atom.size;
        midiSortie->atom = {sizeof (LV2_Atom_Sequence_Body), uridSequence};
        midiSortie->body = {0, 0};
    }
    const auto taille = static_cast<uint32_t> (tailleBloc);
    for (uint32_t debut = 0; debut < nbEchantillons; debut += taille)
        traiterMorceau (debut, std::min (taille, nbEchantillons - debut));
    if (latence != nullptr)
        *latence = static_cast<float> (processeur->getLatencySamples());
}

void Greffon::traiterMorceau (uint32_t debut, uint32_t longueur) noexcept
{
    juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), static_cast<int> (nbCanaux),
                                   static_cast<int> (longueur));
    for (uint32_t c = 0; c < nbCanaux; ++c)
        std::copy_n (entrees[c] + debut, longueur, bloc.getWritePointer (static_cast<int> (c)));
    lireMidi (debut, longueur);
    if (actif == nullptr || *actif > 0.5f)
        processeur->processBlock (bloc, midi);
    else
        processeur->processBlockBypassed (bloc, midi);
    for (uint32_t c = 0; c < nbCanaux; ++c)
        std::copy_n (bloc.getReadPointer (static_cast<int> (c)), longueur, sorties[c] + debut);
    ecrireMidi (debut);
}

void Greffon::lireMidi (uint32_t debut, uint32_t longueur) noexcept
{
    midi.clear();
    occupationMidi = 0;
    if (midiEntree == nullptr || midiEntree->atom.type != uridSequence)
        return;
    for (auto* evenement = lv2_atom_sequence_begin (&midiEntree->body);
         !lv2_atom_sequence_is_end (&midiEntree->body, midiEntree->atom.size, evenement);
         evenement = lv2_atom_sequence_next (evenement))
    {
        const auto instant = evenement->time.frames;
        if (evenement->body.type != uridMidi || instant < debut || instant >= int64_t{debut} + longueur)
            continue;
        // A MidiBuffer keeps a time and a size beside each event's bytes.
        const size_t octets = evenement->body.size;
        if (occupationMidi + octets + 8 > octetsMidi)
            continue;
        if (midi.addEvent (evenement + 1, static_cast<int> (octets), static_cast<int> (instant - debut)))
            occupationMidi += octets + 8;
    }
}

void Greffon::ecrireMidi (uint32_t debut) noexcept
{
    if (midiSortie == nullptr)
        return;
    for (const auto meta : midi)
    {
        const auto octets = static_cast<uint32_t> (meta.numBytes);
        const uint32_t place = lv2_atom_pad_size (static_cast<uint32_t> (sizeof (LV2_Atom_Event)) + octets);
        if (capaciteSortieMidi < midiSortie->atom.size + place)
            return;
        auto* evenement = lv2_atom_sequence_end (&midiSortie->body, midiSortie->atom.size);
        evenement->time.frames = debut + static_cast<uint32_t> (meta.samplePosition);
        evenement->body = {octets, uridMidi};
        std::memcpy (evenement + 1, meta.data, octets);
        midiSortie->atom.size += place;
    }
}

void Greffon::timerCallback()
{
    controles.rattraper();
}

LV2_State_Status Greffon::sauver (LV2_State_Store_Function stocker, LV2_State_Handle poignee)
{
    juce::MemoryBlock etat;
    controles.enAccord ([&] { processeur->getStateInformation (etat); });
    const auto texte = etat.toBase64Encoding();
    return stocker (poignee, uridCleEtat, texte.toRawUTF8(), texte.getNumBytesAsUTF8() + 1, uridChaine,
                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Greffon::restaurer (LV2_State_Retrieve_Function retrouver, LV2_State_Handle poignee)
{
    size_t taille = 0;
    uint32_t type = 0, drapeaux = 0;
    const auto* texte =
        static_cast<const char*> (retrouver (poignee, uridCleEtat, &taille, &type, &drapeaux));
    if (texte == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != uridChaine)
        return LV2_STATE_ERR_BAD_TYPE;
    // JUCE's decoder first reserves the size written before the data: a state claiming -1 would throw out
    // of the host's call. etatBase64Admis reads that size, and the block's, before anything is decoded.
    const juce::String encode (texte, taille);
    juce::MemoryBlock etat;
    if (!etatBase64Admis (encode) || !etat.fromBase64Encoding (encode))
        return LV2_STATE_ERR_UNKNOWN;
    controles.enAccord (
        [&]
        {
            processeur->setStateInformation (etat.getData(), static_cast<int> (etat.getSize()));
            controles.resynchroniser();
        });
    return LV2_STATE_SUCCESS;
}

} // namespace corla::lv2
