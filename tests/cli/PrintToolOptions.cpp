// Prints every option of every command of the tool's command table, one a line:
// "COMMAND OPTION" for a switch, "COMMAND OPTION VALUE" for an option that takes a value. The
// package check holds the manual page and the bash completion to this list.
#include <iostream>

#include "cli/KorvelTool.h"

int main() {
    for (const korvel::ToolCommand& command : korvel::KorvelTool::Commands()) {
        for (const korvel::ToolOption& option : command.options) {
            std::cout << command.name << ' ' << option.name;
            if (option.TakesValue()) {
                std::cout << ' ' << option.value;
            }
            std::cout << '\n';
        }
    }
    return 0;
}
