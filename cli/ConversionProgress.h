#pragma once

#include <chrono>
#include <ostream>

namespace korvel {

/// How far a conversion is, on the tool's error output, for conversions that take a while:
/// nothing in the first second (most conversions end before it), then a bar redrawn in place
/// when the output is a terminal, or a line at every tenth ("40%") when it is a file or a pipe.
class ConversionProgress {
public:
    enum class Style { Bar, Lines };

    ConversionProgress(std::ostream& err, Style style,
                       std::chrono::milliseconds quiet = std::chrono::seconds(1));
    ~ConversionProgress();
    ConversionProgress(const ConversionProgress&) = delete;
    ConversionProgress& operator=(const ConversionProgress&) = delete;

    /// The style for the tool's own error output: a bar on a terminal, lines otherwise (and for
    /// any stream that is not standard error).
    static Style StyleFor(const std::ostream& err);

    /// Shows @p fraction (0 to 1); always answers true (the tool is stopped by a signal).
    bool Report(double fraction);
    /// Ends the display: the bar's line is finished so what follows starts on a line of its own.
    void Finish();

private:
    std::ostream& m_err;
    Style m_style;
    std::chrono::steady_clock::time_point m_showFrom;
    int m_nShown = -1; ///< the percentage shown last; -1 before anything was shown
};

} // namespace korvel
