#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

/// A line split into words the way a POSIX shell splits a simple command, without any of its
/// expansions: blanks (spaces and tabs) separate words; '...' keeps everything up to the next
/// quote as it is; "..." too, except that a backslash there escapes \ " $ and ` (and stays before
/// any other character); a backslash outside quotes keeps the next character as it is; quoted
/// and unquoted pieces next to each other make one word ('' alone is an empty word); a word that
/// starts with # begins a comment that runs to the end of the line. Nothing else ($, *, ~) has a
/// meaning.
struct ShellWords {
    std::vector<std::string> words;
    std::string error; ///< why the line cannot be split, e.g. an unclosed quote; empty when it can

    static ShellWords Split(std::string_view line);
};

} // namespace korvel
