#include "resources/DialogUnits.h"

#include "picture/Himetric.h"

namespace korvel {

int DialogUnits::X(int dluX) {
    return MulDiv(dluX, 6, 4);
}

int DialogUnits::Y(int dluY) {
    return MulDiv(dluY, 13, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) {
    return {X(x), Y(y), X(width), Y(height)};
}

} // namespace korvel
