#pragma once

namespace korvel {

/// Which of the keyboard's lock keys are on, as the status bar's CAP, NUM and SCRL show them.
struct KeyboardLockState {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;

    bool operator==(const KeyboardLockState&) const = default;
};

/// The keyboard's lock state now. Read from the X server's keyboard indicators (XKB) when the
/// program runs on X11; all off on any other platform (Wayland, offscreen), where a program cannot
/// ask. Call on the window thread, with the application object made.
KeyboardLockState QueryKeyboardLocks();

/// The lock state in an XKB indicator mask (bit n set: indicator n is lit), given the indexes of the
/// "Caps Lock", "Num Lock" and "Scroll Lock" indicators; an index outside 0..31 (-1: the keyboard
/// has no such indicator) reads as off.
KeyboardLockState LocksFromIndicators(unsigned int litMask, int capsIndex, int numIndex, int scrollIndex);

} // namespace korvel
