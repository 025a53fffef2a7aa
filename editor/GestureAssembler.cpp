#include "editor/GestureAssembler.h"

#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "editor/MediaLibrary.h"
#include "picture/AnimatedPicture.h"
#include "picture/GifStream.h"
#include "picture/MemoryStream.h"
#include "picture/PictureButton.h"
#include "picture/PictureSignature.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/ButtonBitmap.h"

namespace korvel {

namespace {

// Parts are under 4 GiB: the picked-file reader refuses larger files.
std::uint32_t Length(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

// A clip's first picture is made at most this large for the preview button, which shows a
// picture squeezed to its own size, some 16 pixels a side: larger ones would only cost their scaling and
// encoding (a 1080p clip's first picture shows in about 50 ms, a 4K one's in about 200).
constexpr int kMaxFirstPictureSide = 256;

// Whether GIF data holds more than one frame.
bool IsAnimatedGif(std::span<const std::uint8_t> bytes) {
    GifStream stream(bytes);
    if (!stream.HasHeader()) {
        return false;
    }
    stream.RewindToFirstBlock();
    return stream.SkipFrame() && stream.SkipFrame();
}

// @p picture as a PNG, the form in which the preview button takes a picture; empty when it
// cannot be made. Stored without compression: it is decoded again at once.
std::vector<std::uint8_t> PngOf(const media::RgbaImage& picture) {
    const QImage image(picture.pixels.data(), picture.width, picture.height,
                       static_cast<qsizetype>(picture.stride()), QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(100); // zlib's level 0
    if (image.isNull() || !writer.write(image)) {
        return {};
    }
    return {bytes.begin(), bytes.end()};
}

// What a refused animation, and a file there is not the memory for, are told.
constexpr std::string_view kUnshownAnimation = "is not an animation or picture that can be shown.";
constexpr std::string_view kNoMemory = "cannot be taken: there is not enough memory for it.";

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

PickedFile GestureAssembler::Take(GesturePart part, const std::filesystem::path& path) {
    PickedFile file = PickedFile::Read(path);
    if (!file) {
        return file;
    }
    return MakePart(part, std::move(file));
}

PickedFile GestureAssembler::MakeAnimation(PickedFile file, SharedBytes& animation) {
    if (!file) {
        return file;
    }
    try {
        SharedBytes block(std::move(file.bytes));
        file.bytes.clear();
        if (!LoadAnimation(block)) {
            file.Refuse(kUnshownAnimation);
        } else {
            animation = std::move(block);
        }
    } catch (const std::bad_alloc&) {
        file.Refuse(kNoMemory);
    }
    return file;
}

PickedFile GestureAssembler::MakePart(GesturePart part, PickedFile file) {
    try {
        switch (part) {
        case GesturePart::Button:
            // The part is the capture of the button showing it, taken when the caller chooses.
            m_lastButton = ButtonPicture::Nothing; // until it shows, should that run out of memory
            m_lastButton = ShowButtonPicture(file.bytes);
            if (m_lastButton == ButtonPicture::Nothing && m_undecoded == UndecodedButton::Refuse) {
                file.Refuse("is not a picture that can be shown.");
            }
            break;
        case GesturePart::Animation: {
            // The control keeps the block it loads from; the file hands back a copy of its own,
            // made first, so that running out of memory for it leaves the control as it was.
            std::vector<std::uint8_t> part = file.bytes;
            SharedBytes animation;
            file = MakeAnimation(std::move(file), animation);
            if (file) {
                file.bytes = std::move(part);
            }
            break;
        }
        case GesturePart::Sound:
            break;
        }
    } catch (const std::bad_alloc&) {
        file.Refuse(kNoMemory);
    }
    return file;
}

std::string GestureAssembler::ButtonPictureRemark(ButtonPicture picture) {
    switch (picture) {
    case ButtonPicture::Picture:
        break;
    case ButtonPicture::AnimationFirstPicture:
    case ButtonPicture::ClipFirstPicture:
        return "the button image is its first picture";
    case ButtonPicture::Nothing:
        return "not a picture the button can show";
    }
    return {};
}

GestureAssembler::ButtonPicture GestureAssembler::ShowButtonPicture(std::span<const std::uint8_t> picture) {
    if (ShowOnPreviewButton(picture)) {
        // A GIF shows its first frame on the screen, an APNG the picture before its frames.
        return IsAnimatedGif(picture) || IsAnimatedPng(picture) || IsAnimatedWebP(picture)
                   ? ButtonPicture::AnimationFirstPicture
                   : ButtonPicture::Picture;
    }
    // A clip, or an animated picture no picture reader decodes: its first picture from the
    // media module, which decodes only that one, shown as a picked picture is.
    const auto media = MediaLibrary::Get();
    if (!media) {
        return ButtonPicture::Nothing;
    }
    auto first = (*media)->firstPicture(picture, kMaxFirstPictureSide);
    if (!first) {
        return ButtonPicture::Nothing;
    }
    const std::vector<std::uint8_t> png = PngOf(first->picture);
    if (png.empty() || !ShowOnPreviewButton(png)) {
        return ButtonPicture::Nothing;
    }
    return first->kind == media::MediaKind::Clip ? ButtonPicture::ClipFirstPicture
                                                 : ButtonPicture::AnimationFirstPicture;
}

bool GestureAssembler::ShowOnPreviewButton(std::span<const std::uint8_t> picture) {
    const bool decoded = m_preview.SetPicture(MakeMemoryStream(picture.data(), Length(picture)));
    m_preview.update();
    return decoded;
}

std::vector<std::uint8_t> GestureAssembler::CaptureButtonImage() const {
    return ButtonCapture::Capture(&m_preview, m_capture);
}

// Passes on the shared ownership the bytes already have; the span overload has no owner to share
// and makes a memory block first.
bool GestureAssembler::LoadAnimation(const SharedBytes& animation) {
    return m_animation.LoadFromMemory(animation.Shared(), static_cast<std::uint32_t>(animation.size())) != 0;
}

} // namespace korvel
