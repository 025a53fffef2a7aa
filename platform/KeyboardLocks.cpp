#include "platform/KeyboardLocks.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, Status) clash with Qt's names: include it after Qt.
#include <X11/XKBlib.h>

namespace korvel {

namespace {

constexpr int kIndicatorCount = 32; // XkbNumIndicators

bool IsLit(unsigned int litMask, int index) {
    return index >= 0 && index < kIndicatorCount && (litMask >> index & 1u) != 0;
}

// The index of the named indicator, or -1 when the keyboard has none of that name. The bit of
// each indicator depends on the keyboard's layout, so it is looked up by name each time.
int IndicatorIndex(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True); // True: no new atom for a name nobody uses
    if (atom == 0) {
        return -1;
    }
    int index = -1;
    Bool lit = False, real = False;
    if (!XkbGetNamedIndicator(display, atom, &index, &lit, nullptr, &real)) {
        return -1;
    }
    return index;
}

} // namespace

KeyboardLockState LocksFromIndicators(unsigned int litMask, int capsIndex, int numIndex, int scrollIndex) {
    return {IsLit(litMask, capsIndex), IsLit(litMask, numIndex), IsLit(litMask, scrollIndex)};
}

KeyboardLockState QueryKeyboardLocks() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return {};
    }
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
        return {};
    }
    unsigned int litMask = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &litMask) != Success) {
        return {};
    }
    return LocksFromIndicators(litMask, IndicatorIndex(display, "Caps Lock"),
                               IndicatorIndex(display, "Num Lock"), IndicatorIndex(display, "Scroll Lock"));
}

} // namespace korvel
