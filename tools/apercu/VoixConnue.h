#pragma once

#include "Historique.h"

// A known pitch history for the pictures and the display's benchmark: a held A3 sung with vibrato, a
// consonant, a leap to E4 reached from below, a breath, then D4 sung 30 cents sharp, every 4 s (400
// points), each note corrected onto its target.
namespace corla::apercu
{

// Appends `points` points of the phrase, continuing from the history's counter.
void chanterConnu (Historique& historique, int points);

} // namespace corla::apercu
