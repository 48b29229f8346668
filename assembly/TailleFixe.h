#pragma once

// From the call on, every window that JUCE makes without resizing (ours, the Audio/MIDI settings dialog)
// tells the window manager that its minimum and maximum sizes are its size. JUCE writes those limits for
// such a window, then writes over them with the position and size alone each time it places the window,
// which it also does by itself at the window's first paint and whenever its back buffer was dropped after
// a few idle seconds: a window manager then offers to resize it. Here the X11 call that writes the size
// hints keeps the limits in every case. Nothing happens without an X display. Message thread, once JUCE's
// windowing has started and before the windows are made.
void garderTaillesFixes();
