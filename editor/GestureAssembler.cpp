#include "editor/GestureAssembler.h"

#include <new>

#include "picture/AnimatedPicture.h"
#include "picture/MemoryStream.h"
#include "picture/PictureButton.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/ButtonBitmap.h"

namespace korvel {

namespace {

// Parts are under 4 GiB: the picked-file reader refuses larger files.
std::uint32_t Length(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

} // namespace

GestureAssembler::GestureAssembler(CPictureButton& preview, CAnimatedPicture& animation,
                                   ButtonCapture::Route capture, UndecodedButton undecoded)
    : m_preview(preview), m_animation(animation), m_capture(capture), m_undecoded(undecoded) {}

QSize GestureAssembler::PreviewButtonSize() {
    // The template's 10 x 10 dialog units are 15 x 16 pixels, one column short of the image the
    // capture keeps, which then ended in a column of the button colour. The button is made as
    // large as the image, so the image is all picture and the button shows it pixel for pixel.
    const ControlSpec* control = DialogTemplates::Control(DialogTemplates::GestureForm(), IDC_PREVIEW);
    return DialogUnits::Rect(control->x, control->y, control->width, control->height)
        .size()
        .expandedTo(QSize(ButtonBitmap::kSize, ButtonBitmap::kSize));
}

PickedFile GestureAssembler::Take(GesturePart part, const std::string& path) {
    PickedFile file = PickedFile::Read(path);
    if (!file) {
        return file;
    }
    return MakePart(part, std::move(file));
}

PartConversion GestureAssembler::Finish(GesturePart part, PartConversion conversion) {
    if (!conversion.file) {
        return conversion;
    }
    conversion.file = MakePart(part, std::move(conversion.file));
    return conversion;
}

PickedFile GestureAssembler::MakePart(GesturePart part, PickedFile file) {
    try {
        switch (part) {
        case GesturePart::Button:
            // The part is the capture of the button showing it, taken when the caller chooses.
            if (!ShowOnPreviewButton(file.bytes) && m_undecoded == UndecodedButton::Refuse) {
                file.Refuse("is not a picture that can be shown.");
            }
            break;
        case GesturePart::Animation:
            if (!LoadAnimation(file.bytes)) {
                file.Refuse("is not an animation or picture that can be shown.");
            }
            break;
        case GesturePart::Sound:
            break;
        }
    } catch (const std::bad_alloc&) {
        file.Refuse("cannot be taken: there is not enough memory for it.");
    }
    return file;
}

bool GestureAssembler::ShowOnPreviewButton(std::span<const std::uint8_t> picture) {
    const bool decoded = m_preview.SetPicture(MakeMemoryStream(picture.data(), Length(picture)));
    m_preview.update();
    return decoded;
}

std::vector<std::uint8_t> GestureAssembler::CaptureButtonImage() const {
    return ButtonCapture::Capture(&m_preview, m_capture);
}

bool GestureAssembler::LoadAnimation(const SharedBytes& animation) {
    return m_animation.LoadFromMemory(animation.Shared(), static_cast<std::uint32_t>(animation.size())) != 0;
}

bool GestureAssembler::LoadAnimation(std::span<const std::uint8_t> animation) {
    return m_animation.LoadFromMemory(MakeMemoryBlock(animation.data(), Length(animation)),
                                      Length(animation)) != 0;
}

} // namespace korvel
