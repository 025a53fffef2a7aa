/*
 * Reads a picked picture, puts it on the button and turns the button's drawing into image bytes.
 * CaptureImage takes whatever the button shows at that moment, so a picture has to be shown first.
 */
#include "emoticon/EmoticonAssembler.h"

#include <new>

#include "picture/MemoryStream.h"
#include "picture/PictureButton.h"
#include "widgets/ButtonBitmap.h"

namespace korvel {

EmoticonAssembler::EmoticonAssembler(CPictureButton& button, ButtonCapture::Route capture)
    : m_button(button), m_capture(capture) {}

PickedFile EmoticonAssembler::TakePicture(const std::filesystem::path& path) {
    PickedFile file = PickedFile::Read(path);
    if (!file) {
        return file;
    }
    // Changed only after a successful read, so an unreadable file leaves the button as it was.
    m_button.SetOwnerDraw(true);
    m_button.setGeometry(
        QRect(m_button.geometry().topLeft(), QSize(ButtonBitmap::kSize, ButtonBitmap::kSize)));
    // Running out of memory is reported through the returned file, not thrown.
    try {
        ShowOnButton(file.bytes);
    } catch (const std::bad_alloc&) {
        file.Refuse("cannot be taken: there is not enough memory for it.");
    }
    return file;
}

void EmoticonAssembler::ShowOnButton(std::span<const std::uint8_t> picture) {
    m_button.SetPicture(MakeMemoryStream(picture.data(), static_cast<std::uint32_t>(picture.size())));
    m_button.update();
}

std::vector<std::uint8_t> EmoticonAssembler::CaptureImage() const {
    return ButtonCapture::Capture(&m_button, m_capture);
}

} // namespace korvel
