/*
 * Shows how far a conversion has come, as a bar redrawn in place on a terminal or as lines in
 * steps of ten percent otherwise. Nothing is printed until the quiet time has passed, so short
 * work stays silent. m_nShown keeps the last percentage printed, -1 for none, and lets Report skip
 * repeats.
 */
#include "cli/ConversionProgress.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <unistd.h>

namespace korvel {

namespace {

constexpr int kBarWidth = 40;

} // namespace

ConversionProgress::ConversionProgress(std::ostream& err, Style style, std::chrono::milliseconds quiet)
    : m_err(err), m_style(style), m_showFrom(std::chrono::steady_clock::now() + quiet) {}

ConversionProgress::~ConversionProgress() {
    Finish();
}

ConversionProgress::Style ConversionProgress::StyleFor(const std::ostream& err) {
    return &err == &std::cerr && ::isatty(STDERR_FILENO) ? Style::Bar : Style::Lines;
}

bool ConversionProgress::Report(double fraction) {
    if (std::chrono::steady_clock::now() < m_showFrom) {
        return true;
    }
    const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
    if (m_style == Style::Bar) {
        if (percent == m_nShown) {
            return true;
        }
        // At 0.475 the percentage is 47, and 47 * 40 / 100 fills 18 of the 40 places.
        const int filled = percent * kBarWidth / 100;
        m_err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent << "%"
              << std::flush;
    } else {
        const int tenth = percent / 10 * 10;
        if (tenth <= m_nShown) {
            return true;
        }
        m_err << tenth << "%\n" << std::flush;
        m_nShown = tenth;
        return true;
    }
    m_nShown = percent;
    return true;
}

void ConversionProgress::Finish() {
    if (m_style == Style::Bar && m_nShown >= 0) {
        m_err << "\n" << std::flush;
    }
    m_nShown = -1;
    // The clock never reaches this time, so later reports print nothing and the destructor's call
    // adds no second line break.
    m_showFrom = std::chrono::steady_clock::time_point::max();
}

} // namespace korvel
