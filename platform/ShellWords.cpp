/*
 * Splits one line into words in a single pass over an index, with an optional string as the only
 * state besides the result. An unset optional means the scan is between words, while a set but
 * empty one is a word with no characters yet. Each branch leaves the index on the last character
 * it used, and the loop steps past it. An error returns at once, with the words completed so far
 * still in the result.
 */
#include "platform/ShellWords.h"

#include <optional>

namespace korvel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

ShellWords ShellWords::Split(std::string_view line) {
    ShellWords result;
    std::optional<std::string> word; // set while a word is being read
    const auto current = [&word]() -> std::string& {
        if (!word) {
            word.emplace();
        }
        return *word;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (word) {
                result.words.push_back(std::move(*word));
                // Moving the string out leaves the optional set, so without this reset the next
                // blank would push another word.
                word.reset();
            }
        } else if (c == '#' && !word) {
            break;
        } else if (c == '\\') {
            if (i + 1 == line.size()) {
                result.error = "the line ends in a backslash";
                return result;
            }
            current().push_back(line[++i]);
        } else if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos) {
                result.error = "a single quote is not closed";
                return result;
            }
            // Calling current() even for an empty piece is what makes '' a word; a''b runs through
            // here and stays ab.
            current().append(line.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            std::string quoted;
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // A backslash in last place is kept as a character, and the loop then ends at the
                // line's end and reports the unclosed quote.
                if (line[j] == '\\' && j + 1 < line.size()) {
                    const char next = line[j + 1];
                    if (next == '\\' || next == '"' || next == '$' || next == '`') {
                        quoted.push_back(next);
                        ++j;
                        continue;
                    }
                }
                quoted.push_back(line[j]);
            }
            if (j == line.size()) {
                result.error = "a double quote is not closed";
                return result;
            }
            current().append(quoted);
            i = j;
        } else {
            current().push_back(c);
        }
    }
    if (word) {
        result.words.push_back(std::move(*word));
    }
    return result;
}

} // namespace korvel
