#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "widgets/ButtonCapture.h"
#include "widgets/PickedFile.h"

namespace korvel {

class CPictureButton;

/// Puts an emoticon's image together, one way for the Emoticon Creator and `korvel emoticon`: the
/// picked picture is read whole and shown on a button of the image's size (16 x 16), and the
/// button's capture becomes the image. The compile check is EmoticonCheckMessage.
class EmoticonAssembler {
public:
    /// Shows the picture on @p button (the Creator's own, or one the tool makes and never shows),
    /// which must outlive the assembler; @p capture is how the button is captured.
    EmoticonAssembler(CPictureButton& button, ButtonCapture::Route capture);

    /// The picture at @p path, read and shown on the button, which from then on paints pictures
    /// only, at 16 x 16 where it stands.
    PickedFile TakePicture(const std::filesystem::path& path);
    /// Shows @p picture on the button (the captured image, so that it shows what is stored).
    void ShowOnButton(std::span<const std::uint8_t> picture);
    /// The button as it is drawn now, as the emoticon's image (1334 bytes); empty when it could
    /// not be captured.
    std::vector<std::uint8_t> CaptureImage() const;

private:
    CPictureButton& m_button;
    ButtonCapture::Route m_capture;
};

} // namespace korvel
