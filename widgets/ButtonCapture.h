#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class QWidget;

namespace korvel {

/// Captures a control as the 16 x 16, 8-bit BMP that becomes a gesture's (or an emoticon's)
/// button image. The control is drawn off-screen, at one device pixel per pixel, onto the
/// button colour, so nothing lying over it is captured and a high-resolution screen gives the
/// same bytes; its top-left 16 x 16 pixels are kept.
class ButtonCapture {
public:
    /// How a capture is made: through a temporary file of its own, as the program's windows do,
    /// or straight into memory, as the tool does. Both give the same bytes.
    enum class Route { ThroughTemporaryFile, InMemory };

    /// The capture of @p window made the way @p route says; empty when it fails.
    static std::vector<std::uint8_t> Capture(QWidget* window, Route route);
    /// The BMP bytes of @p window (1334 of them), or none when it cannot be drawn.
    static std::vector<std::uint8_t> CaptureToBmp(QWidget* window);
    /// Writes the capture of @p window to the existing file @p path (the caller made it,
    /// exclusively); 1 when written, 0 otherwise.
    static int CaptureWindowToBitmapFile(const QString& path, QWidget* window);
    /// The capture of @p window the way the program makes it: written to a file created
    /// exclusively under a new name in the temporary folder, read back, and the file removed.
    /// Empty when any step fails.
    static std::vector<std::uint8_t> CaptureThroughTemporaryFile(QWidget* window);
    /// Writes a BMP of @p block to @p path; 1 when written, 0 when there is no block or the file
    /// cannot be written.
    static int WriteBmpFile(const QString& path, const std::vector<std::uint8_t>& block);
};

} // namespace korvel
