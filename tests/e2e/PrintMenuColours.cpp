#include <cstdio>

#include <QApplication>
#include <QMenu>

#include "menus/FlatColors.h"
#include "menus/FlatMenuStyle.h"
#include "menus/SystemColors.h"

// Prints, as shell assignments ("highlight=48,140,198"), the colours that the program's flat
// menus are drawn in on this display: those of a menu given the flat style as the program's own
// menus are, from the palette that the platform and its theme give a menu here.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMenu menu;
    korvel::CFlatMenuStyle::Attach(&menu);
    const korvel::FlatColors colours(korvel::SystemColors::From(menu.palette()));
    const auto print = [](const char* name, korvel::ColorRef colour) {
        std::printf("%s=%d,%d,%d\n", name, korvel::RedOf(colour), korvel::GreenOf(colour),
                    korvel::BlueOf(colour));
    };
    print("highlight", colours.highlight);
    print("selected_fill", colours.selectedFill);
    print("image_column", colours.imageColumn);
    print("text_area", colours.textArea);
    return 0;
}
