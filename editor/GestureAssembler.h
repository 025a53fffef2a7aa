#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <QSize>

#include "editor/PartConverter.h"
#include "gesture/GesturePart.h"
#include "platform/SharedBytes.h"
#include "widgets/ButtonCapture.h"
#include "widgets/PickedFile.h"

namespace korvel {

class CAnimatedPicture;
class CPictureButton;

/// Puts a gesture together from picked files, one way for the gesture form and for `korvel pack`:
/// both take the same files the same way and say the same about the files they refuse.
///
/// A picked file becomes a part in two steps, which Take runs one after the other: it is read
/// whole (PickedFile::Read), then made into the part (MakePart):
/// - a button picture is shown on the preview button; the part is the button's capture
///   (CaptureButtonImage), the 16 x 16 BMP of the button as it is drawn. A clip or an animated
///   picture shows its first picture (the media module decodes a clip's; an animated GIF or PNG
///   shows it as a picture does), and LastButtonPicture() says so. A file that decodes as
///   nothing is taken by the form (its button shows blank, as the form always has) and refused
///   by the tool, which would otherwise store a blank capture without a word (UndecodedButton);
/// - an animation is loaded into the animation control, and refused when the control cannot
///   show it (a package holding it would not open again);
/// - a sound is taken as it is.
/// A file there is not the memory to make into its part is refused, whatever the part.
class GestureAssembler {
public:
    /// What MakePart does with a button picture that does not decode.
    enum class UndecodedButton { Take, Refuse };

    /// What a picked button picture became on the preview button.
    enum class ButtonPicture {
        Picture,               ///< a picture, shown as it is
        AnimationFirstPicture, ///< an animated picture: its first picture
        ClipFirstPicture,      ///< a clip: its first picture
        Nothing,               ///< it decodes as nothing: the button is blank
    };

    /// Shows the parts on @p preview and @p animation: the form's own controls, or controls that
    /// the tool makes and never shows. Both must outlive the assembler. @p capture is how the
    /// preview button is captured.
    GestureAssembler(CPictureButton& preview, CAnimatedPicture& animation, ButtonCapture::Route capture,
                     UndecodedButton undecoded = UndecodedButton::Take);

    /// The size of the form's preview button (the template's, at least the 16 x 16 pixels of the
    /// button image), for the form and for a preview button made without the form.
    static QSize PreviewButtonSize();

    /// The file at @p path, read and made into @p part.
    PickedFile Take(GesturePart part, const std::filesystem::path& path);
    /// Makes @p file, read or converted, into the animation as MakePart does, holding it once:
    /// its bytes move into @p animation, the block the control loads from and keeps, for the
    /// caller to hand on (to the document) rather than copy. A refused file leaves @p animation
    /// as it was.
    PickedFile MakeAnimation(PickedFile file, SharedBytes& animation);
    /// Makes @p file, already read, into @p part, and hands it back (refused, or with the
    /// part's bytes; for the button those are the picture as picked). An animation is made as
    /// MakeAnimation makes it, and the file keeps a copy of its bytes beside the control's block.
    PickedFile MakePart(GesturePart part, PickedFile file);

    /// What the last button picture that MakePart took (or refused) became.
    ButtonPicture LastButtonPicture() const { return m_lastButton; }
    /// What the user is told of a button picture that became @p picture, to follow its file's
    /// name ("clip.mp4: the button image is its first picture"); empty for a picture
    /// shown as it is.
    static std::string ButtonPictureRemark(ButtonPicture picture);

    /// Shows @p picture (a picked picture, or a stored button image) on the preview button;
    /// answers whether it decoded (the button is blank when not).
    bool ShowOnPreviewButton(std::span<const std::uint8_t> picture);
    /// The preview button as it is drawn now, as the 16 x 16 button image (1334 bytes); empty
    /// when it could not be captured.
    std::vector<std::uint8_t> CaptureButtonImage() const;
    /// Loads @p animation into the animation control, which keeps the block (shared, not
    /// copied); false, with the control empty, when the control cannot show it.
    bool LoadAnimation(const SharedBytes& animation);

private:
    CPictureButton& m_preview;
    CAnimatedPicture& m_animation;
    // Shows a picked button picture; says what it became.
    ButtonPicture ShowButtonPicture(std::span<const std::uint8_t> picture);

    ButtonCapture::Route m_capture;
    UndecodedButton m_undecoded;
    ButtonPicture m_lastButton = ButtonPicture::Picture;
};

} // namespace korvel
