#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QMargins>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "editor/ClipEditorModel.h"
#include "editor/ConversionQueue.h"
#include "editor/GestureAssembler.h"
#include "gesture/PackageOpen.h"
#include "picture/AnimatedPicture.h"
#include "picture/PictureButton.h"
#include "resources/CmdTarget.h"

class QAction;
class QLabel;
class QTemporaryDir;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace korvel {

class CKorvel1Doc;

/// The gesture form: the three file pickers with the names of the files picked, the preview
/// button showing the button image, the tag line box, and the animation control below. The view
/// of one gesture document, inside its child frame.
///
/// It shows what its document holds (filled when the document has read a package; the package's
/// animation it loads as the document's animation check, so a package whose animation it cannot
/// show does not open) and puts what the user picks and types into the document through its
/// setters. It asks its frame for a size
/// through FrameSizeWanted and FrameFitWanted, and decides when the preview's sound stops: with
/// every stop of the animation.
class CKorvel1View : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CKorvel1View(CKorvel1Doc* document, QWidget* parent = nullptr);
    ~CKorvel1View() override;

    /// Opens the package at @p path (read through @p reader, as PackageOpen::Read does) into
    /// this form and its document: the animation is loaded into the control, and only then does
    /// the document take the package. A failure has been shown, and leaves the document as it was.
    bool OpenPackage(const std::filesystem::path& path, const PackageOpen::Reader& reader);

    CKorvel1Doc* GetDocument() const { return m_pDocument; }

    /// Moves the members into the controls (false) or the controls into the members (true).
    /// Loading blocks the controls' change notifications.
    void UpdateData(bool saveAndValidate);
    /// The first update after the document was made or opened: fills the controls, places an
    /// opened GIF animation and sizes the frame, and leaves the document not modified.
    void OnInitialUpdate();
    /// Any activation change of the gesture window stops the animation and sound of the view
    /// being deactivated (the framework passes this view itself when its window gains or loses
    /// activation).
    void OnActivateView(bool activate, CKorvel1View* activated, CKorvel1View* deactivated);
    /// Stops the animation and any sound: the preview ends. The window stops it when it closes.
    void StopPlayback();

    /// The form's own size in pixels.
    static QSize FormSize();

    /// What the frame can give the form: the largest size it may take (empty: no bound) and its
    /// caption and borders (its whole size less the form's).
    struct FrameRoom {
        QSize largest;
        QMargins margins;
    };
    /// Asks @p room, each time an animation is placed, how large the frame may grow: an animation
    /// the frame cannot hold is shown scaled down. Without it the bound is the screen's room for
    /// windows, and the frame has no caption or borders.
    void SetFrameRoom(std::function<FrameRoom()> room) { m_frameRoom = std::move(room); }

    QLineEdit* TagLineEdit() const { return m_pTagLine; }
    QLineEdit* FileNameEdit(int id) const;
    const CAnimatedPicture& AnimationControl() const { return m_ctlAnimation; }
    const CPictureButton& PreviewButton() const { return m_btnPreview; }

    /// Every change of the tag line goes into the document at once and marks it modified.
    void OnChangeTagLine();

    // The three pickers: stop playback, ask for a file, then take it (the Pick* steps).
    void OnButtonFileBrowse();
    void OnAnimationFileBrowse();
    void OnSoundFileBrowse();
    /// Takes a picked button picture: shows it on the preview button (a clip's or animation's
    /// first picture, or nothing for a file that decodes as nothing, which the status bar says)
    /// and captures the button a moment later. Answers false (after a message) when the file
    /// cannot be read.
    bool PickButtonFile(const std::filesystem::path& path);
    /// Takes a picked animation into the document and the control, places the control and sizes
    /// the frame (an animation larger than the frame may grow to is shown scaled down), plays it
    /// for a moment. A file the control cannot show at all is refused with a message and the
    /// previous animation stays. A clip or an animated picture opens the clip editor first:
    /// OK converts it (untouched, as without the editor), Cancel keeps the previous animation.
    bool PickAnimationFile(const std::filesystem::path& path);
    /// Takes a picked sound into the document.
    bool PickSoundFile(const std::filesystem::path& path);
    // A clip, an animated picture or a sound in another form picked as the animation or the
    // sound is converted off the window thread (Pick*File answers true once it is under way),
    // behind a progress dialog whose Cancel keeps the document's previous part. When it is done
    // the part is taken as a picked GIF or WAV would be, and what the conversion changed is shown:
    // its main facts in the status bar, with a Details button there that opens the whole list,
    // and the list as the field's tool tip; a file that cannot be converted is named in a
    // message with the reason. Files picked meanwhile are converted in turn.
    bool IsConverting() const { return m_conversions.IsConverting(); }
    /// The dialog of the conversion under way; null when none is, or before it shows.
    QProgressDialog* ConversionProgress() const;
    /// What the last finished conversion changed, the whole list on one line.
    const QString& ConversionReport() const { return m_strConversionReport; }

    /// The pickers' file dialog filters, in the program's notation: the kinds of files each takes
    /// (converted or not), then all files.
    static QString ButtonFilter();
    static QString AnimationFilter();
    static QString SoundFilter();
    /// What a file dropped on the form is taken as: by its name, as the pickers offer it; a PNG
    /// (offered by the button and the animation picker) by whether it is animated.
    enum class DroppedKind { Button, Animation, Sound, None };
    static DroppedKind KindOfDropped(const std::filesystem::path& path);

    /// What the form says of an opened package's button image that does not decode, and of its
    /// sound that does not play: the field shows a short mark, its tip the sentence.
    static QString UnusableButtonText();
    static QString UnusableSoundText();

    /// "Edit Animation..." (the form's context menu, Ctrl+Shift+E): the clip editor on the
    /// gesture's animation; OK with a change converts it again with the edit, Cancel keeps it.
    /// An animation the editor made from a clip, still there, is edited as that clip again, with
    /// the choices it was made with; any other (a picked GIF, a package's) as the GIF it is.
    void OnEditAnimation();
    /// The clip editor on the gesture's animation written at @p path, shown as @p name; OK with a
    /// change queues its conversion with the edit (and the clip's sound's, when asked) and takes
    /// the picture chosen as the button. Says why and answers false when the editor cannot show
    /// the file.
    bool EditClip(const std::filesystem::path& path, const QString& name);
    /// The clip the gesture's animation was made from in the editor, while it is that animation.
    std::optional<std::filesystem::path> AnimationClip() const;
    /// "Edit Sound..." (the form's context menu, Ctrl+Shift+U): the editor on the gesture's sound
    /// alone, a WAV included; OK with a change converts it with the edit, Cancel or OK untouched
    /// keeps it byte for byte.
    void OnEditSound();
    /// The action of "Edit Sound...".
    QAction* EditSoundAction() const { return m_pEditSound; }
    /// The action of "Edit Animation...".
    QAction* EditAnimationAction() const { return m_pEditAnimation; }

    /// Plays the animation from its first frame and the document's sound.
    void OnPreview();
    /// A click on the animation stops it and any sound.
    void OnAnimationClicked();
    /// The properties dialog with the sizes of the gesture's parts.
    void OnViewProperties();

    /// The capture timer has run out: the preview button is captured as the document's button image.
    void CaptureButton();
    /// Runs a capture that is still pending (the document asks for it before Save, Save As and
    /// the close prompt, so what is saved is what the button shows).
    void RunPendingCapture();
    bool IsCapturePending() const { return m_captureTimer.isActive(); }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

signals:
    /// The frame should have this size, caption and borders included (an animation was placed).
    void FrameSizeWanted(QSize outer);
    /// The frame should fit the form: its content area exactly @p client.
    void FrameFitWanted(QSize client);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// KindOfDropped by the name alone (a PNG is a button picture), for a drag that enters.
    static DroppedKind KindOfDroppedName(const std::filesystem::path& path);
    /// The document has read a package: show its parts and tag line.
    void OnDocumentLoaded();
    /// An opened package's animation, before its document takes the package: loads @p animation
    /// into the control (the one block the document then keeps) and answers whether it can be
    /// shown.
    bool TakeOpenedAnimation(const SharedBytes& animation);
    void ShowProblem(const PickProblem& problem);
    /// A picker: asks for a file of @p part's kinds, then picks it.
    void Browse(GesturePart part);
    /// Picks @p path as @p part, as its picker does.
    bool Pick(GesturePart part, const std::filesystem::path& path);
    /// The one end of every way an animation comes (picked, dropped, converted): @p file, read
    /// or converted, is loaded into the control and given to the document, its field shows
    /// @p name with @p tip, and the control is placed and plays briefly. A file the control
    /// cannot show is refused with a message and the previous animation shows again.
    bool TakeAnimation(PickedFile file, const QString& name, const QString& tip);
    /// The same for the sound: @p file becomes the document's sound, its field shows @p shown
    /// with @p tip. A refused file is named in a message.
    bool TakeSound(PickedFile file, const QString& shown, const QString& tip);
    /// What the clip editor was opened on: the gesture's animation (untouched, OK keeps it), or
    /// a picked or dropped file (untouched, OK converts it as it did without the editor), with
    /// a sound of its own or not (dropped with it: the clip's sound is then not wanted).
    /// Or the clip the animation was made from, opened again on the choices @p restored (OK
    /// without a change from them keeps the animation).
    enum class ClipEditorUse { Animation, Picked, PickedWithSound, Reopened };
    /// Runs the clip editor on @p path, shown as @p name, and queues what its OK asks for.
    /// Answers false, with @p reason, when it cannot show the file; Cancel is an answer too.
    bool RunClipEditor(const std::filesystem::path& path, const QString& name, ClipEditorUse use,
                       std::string& reason, const ClipEditorModel::Choices* restored = nullptr);
    /// Picks @p path as the animation: a file that is converted opens the editor first.
    bool PickAnimation(const std::filesystem::path& path, ClipEditorUse use);
    /// The editor's name for the gesture's animation: its field's file name, or the gesture's.
    QString EditedAnimationName() const;
    /// The same for its sound.
    QString EditedSoundName() const;
    /// Puts @p path in the conversion queue when it is converted for @p part, rather than taken
    /// as it is; answers whether it did.
    bool QueueIfConverted(GesturePart part, const std::filesystem::path& path);
    /// Takes a finished conversion, as a picked GIF or WAV is taken, and says what it changed.
    void OnPartConverted(GesturePart part);
    /// Loads the document's animation into the control again, after a refused one emptied it.
    void ShowDocumentAnimation();
    void PlaceAnimation();
    void BuildForm();

    // Bound to the form's controls by UpdateData.
    CPictureButton m_btnPreview;
    QString m_strSoundFile;
    std::uint64_t m_nSoundShown = 0; ///< counts what the sound field has shown, for its late check
    QString m_strButtonFile;
    QString m_strAnimationFile;
    QString m_strTagLine;
    CAnimatedPicture m_ctlAnimation;
    GestureAssembler m_assembler; ///< takes picked files onto m_btnPreview and m_ctlAnimation

    CKorvel1Doc* m_pDocument;
    QPushButton* m_pButtonBrowse = nullptr;
    QPushButton* m_pAnimationBrowse = nullptr;
    QPushButton* m_pSoundBrowse = nullptr;
    QLineEdit* m_pButtonFile = nullptr;
    QLineEdit* m_pAnimationFile = nullptr;
    QLineEdit* m_pSoundFile = nullptr;
    QLineEdit* m_pTagLine = nullptr;
    QTimer m_captureTimer;         ///< runs out a moment after a button picture was picked
    QTimer m_stopTimer;            ///< runs out a moment after an animation was picked
    ConversionQueue m_conversions; ///< picked files being converted, behind their dialog
    QString m_strConversionReport;
    std::function<FrameRoom()> m_frameRoom;
    QAction* m_pEditAnimation = nullptr;
    std::unique_ptr<QTemporaryDir> m_editFolder; ///< holds the animation the editor reopens
    std::filesystem::path m_editedAnimation;     ///< that animation's file, while it is there
    QAction* m_pEditSound = nullptr;
    std::unique_ptr<QTemporaryDir> m_soundEditFolder; ///< holds the sound the editor edits
    std::filesystem::path m_editedSound;              ///< that sound's file, while it is there
    /// A clip the editor converted, with the choices it was converted with.
    struct ClipOrigin {
        std::filesystem::path clip;
        ClipEditorModel::Choices chosen;
        std::weak_ptr<const std::vector<std::uint8_t>>
            animation; ///< the document's animation made from it, once taken
    };
    std::optional<ClipOrigin> m_clipOrigin;    ///< what the gesture's animation was made from
    std::optional<ClipOrigin> m_pendingOrigin; ///< the editor's last conversion of a clip, queued
    bool m_bAnimationIsFile = false;           ///< the animation is its field's file, as picked
};

} // namespace korvel
