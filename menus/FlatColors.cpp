/*
 * Takes highlight and menuText unchanged and derives the other colours by shifting the system face
 * or highlight colour with AdjustColor; separator and disabledText use the same shift and so come
 * out equal.
 */
#include "menus/FlatColors.h"

namespace korvel {

FlatColors::FlatColors(const SystemColors& system)
    : highlight(system.highlight), menuText(system.menuText), imageColumn(AdjustColor(system.face, 20, 0)),
      textArea(AdjustColor(system.face, 75, 0)), selectedFill(AdjustColor(system.highlight, 70, -57)),
      disabledFill(AdjustColor(system.face, 73, 0)), separator(AdjustColor(system.face, -18, 0)),
      disabledText(AdjustColor(system.face, -18, 0)),
      checkFillSelected(AdjustColor(system.highlight, 50, -50)),
      shadow(AdjustColor(system.highlight, 50, -66)), silhouette(AdjustColor(system.face, -27, 0)) {}

} // namespace korvel
