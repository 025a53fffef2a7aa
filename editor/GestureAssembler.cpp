/*
 * Turns picked files into gesture parts, using the preview button and animation control given at
 * construction. Take reads a file and hands it to MakePart, which shows a button picture, loads an
 * animation or passes a sound through unchanged. For a button, the returned file still holds the
 * picked bytes; the image for the package comes from CaptureButtonImage, called after the picture
 * has been shown.
 */
#include "editor/GestureAssembler.h"

#include "picture/AnimatedPicture.h"
#include "picture/MemoryStream.h"
#include "picture/PictureButton.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"

namespace korvel {

namespace {

// Parts are under 4 GiB: the picked-file reader refuses larger files.
std::uint32_t Length(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

} // namespace

GestureAssembler::GestureAssembler(CPictureButton& preview, CAnimatedPicture& animation,
                                   ButtonCapture::Route capture)
    : m_preview(preview), m_animation(animation), m_capture(capture) {}

QSize GestureAssembler::PreviewButtonSize() {
    // Measured from the dialog template, so no live widget is needed. The gesture form must
    // contain IDC_PREVIEW, as the pointer is used directly.
    const ControlSpec* control = DialogTemplates::Control(DialogTemplates::GestureForm(), IDC_PREVIEW);
    return DialogUnits::Rect(control->x, control->y, control->width, control->height).size();
}

PickedFile GestureAssembler::Take(GesturePart part, const std::string& path) {
    PickedFile file = PickedFile::Read(path);
    // A failed read is returned before either control is touched, so they keep what they were
    // showing.
    if (!file) {
        return file;
    }
    return MakePart(part, std::move(file));
}

PickedFile GestureAssembler::MakePart(GesturePart part, PickedFile file) {
    switch (part) {
    case GesturePart::Button:
        // The part is the capture of the button showing it, taken when the caller chooses.
        ShowOnPreviewButton(file.bytes);
        break;
    case GesturePart::Animation:
        // Loading into the control is itself the check, so an accepted animation is already loaded
        // there.
        if (!LoadAnimation(file.bytes)) {
            file.Refuse("is not an animation or picture that can be shown.");
        }
        break;
    case GesturePart::Sound:
        break;
    }
    return file;
}

void GestureAssembler::ShowOnPreviewButton(std::span<const std::uint8_t> picture) {
    m_preview.SetPicture(MakeMemoryStream(picture.data(), Length(picture)));
    m_preview.update();
}

std::vector<std::uint8_t> GestureAssembler::CaptureButtonImage() const {
    return ButtonCapture::Capture(&m_preview, m_capture);
}

// Passes on the shared ownership the bytes already have; the span overload has no owner to share
// and makes a memory block first.
bool GestureAssembler::LoadAnimation(const SharedBytes& animation) {
    return m_animation.LoadFromMemory(animation.Shared(), static_cast<std::uint32_t>(animation.size())) != 0;
}

bool GestureAssembler::LoadAnimation(std::span<const std::uint8_t> animation) {
    return m_animation.LoadFromMemory(MakeMemoryBlock(animation.data(), Length(animation)),
                                      Length(animation)) != 0;
}

} // namespace korvel
