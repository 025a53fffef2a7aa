#pragma once

#include "menus/HlsColor.h"
#include "menus/SystemColors.h"

namespace korvel {

/// The colours of the flat style, all from the system colours of the moment.
struct FlatColors {
    explicit FlatColors(const SystemColors& system);

    ColorRef highlight, menuText, imageColumn, textArea, selectedFill, disabledFill, separator, disabledText,
        checkFillSelected, shadow, silhouette;
};

} // namespace korvel
