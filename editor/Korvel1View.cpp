#include "editor/Korvel1View.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "editor/AnimationPlacement.h"
#include "editor/ClipEditorDialog.h"
#include "editor/ConversionSummary.h"
#include "editor/MediaKinds.h"
#include "editor/MediaLibrary.h"
#include "editor/PartConverter.h"
#include "editor/PropertiesDialog.h"
#include "editor/PropertyTexts.h"
#include "editor/SoundPreview.h"
#include "gesture/GestureFileType.h"
#include "gesture/GesturePackage.h"
#include "gesture/Korvel1Doc.h"
#include "package/PackageTextSettings.h"
#include "picture/PictureFormats.h"
#include "platform/FileFilter.h"
#include "platform/FileName.h"
#include "platform/SoundPlayer.h"
#include "platform/UserPrompts.h"
#include "platform/WaitCursor.h"
#include "platform/WavFormat.h"
#include "resources/CommandIds.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/DialogBuilder.h"
#include "widgets/PackageTextValidator.h"
#include "widgets/StatusNotice.h"

namespace korvel {

namespace {

// How long an opened package's animation plays before it stands still.
constexpr int kInitialPlayMs = 100;
// How long after a pick the button is captured, and a picked animation stops.
constexpr int kCaptureDelayMs = 500;
constexpr int kStopDelayMs = 50;

// How long the status bar shows what a conversion changed, and the most of its width the file's
// name takes there (a longer one is shortened in its middle).
constexpr int kReportShownMs = 15000;
constexpr int kReportNameWidth = 240;

// A media picker's filter: every kind its part takes, then each kind with an entry of its own,
// then all files.
FileFilter MediaFilter(GesturePart part) {
    QStringList suffixes;
    for (const std::string_view suffix : MediaKinds::Suffixes(part)) {
        suffixes << QString::fromLatin1(suffix.data(), static_cast<qsizetype>(suffix.size()));
    }
    FileFilter filter;
    filter.Add(CKorvel1View::tr(MediaKinds::FilterText(part)), suffixes);
    for (const MediaKind& kind : MediaKinds::All()) {
        if (kind.part == part && kind.filterText != nullptr) {
            filter.Add(CKorvel1View::tr(kind.filterText),
                       {QString::fromLatin1(kind.suffix.data(), static_cast<qsizetype>(kind.suffix.size()))});
        }
    }
    return filter.AddAllFiles();
}

QLineEdit* FocusedEdit() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// Puts @p text into @p edit without a change notification, showing it from its start: a field
// scrolls to its cursor, which a new text would put at its end. A field that holds @p text
// already keeps its cursor and what it can undo.
void ShowText(QLineEdit* edit, const QString& text) {
    if (edit->text() == text) {
        return;
    }
    const QSignalBlocker blocker(edit);
    edit->setText(text);
    edit->setCursorPosition(0);
}

// The editor's sound shaper: the media module's.
// The gesture's parts as the clip editor counts them into the package's bytes.
ClipEditorDialog::GestureRest RestOf(const CKorvel1Doc* document) {
    if (document == nullptr) {
        return {};
    }
    return {document->Button().size(), document->TagLine().size(), document->Animation().size(),
            document->Sound().size()};
}

ClipEditorDialog::SoundShaper ShaperOf(const media::MediaModuleApi* api) {
    return [api](std::span<const std::uint8_t> wav, const media::SoundSpan& pictures,
                 const media::SoundShape& shape) { return api->shapeSound(wav, pictures, shape); };
}

// What the user chose for the pictures alone: the sound's choices left out.
ClipEditorModel::Choices PictureChoices(ClipEditorModel::Choices chosen) {
    chosen.sound = {};
    return chosen;
}

} // namespace

CKorvel1View::CKorvel1View(CKorvel1Doc* document, QWidget* parent)
    : QWidget(parent), m_btnPreview(this), m_ctlAnimation(this),
      m_assembler(m_btnPreview, m_ctlAnimation, ButtonCapture::Route::ThroughTemporaryFile),
      m_pDocument(document), m_conversions(this) {
    BuildForm();
    setAcceptDrops(true);
    m_captureTimer.setSingleShot(true);
    m_captureTimer.setInterval(kCaptureDelayMs);
    connect(&m_captureTimer, &QTimer::timeout, this, &CKorvel1View::CaptureButton);
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(kStopDelayMs);
    connect(&m_stopTimer, &QTimer::timeout, this, &CKorvel1View::StopPlayback);
    connect(&m_conversions, &ConversionQueue::Converted, this, &CKorvel1View::OnPartConverted);
    connect(m_pButtonBrowse, &QPushButton::clicked, this, &CKorvel1View::OnButtonFileBrowse);
    connect(m_pAnimationBrowse, &QPushButton::clicked, this, &CKorvel1View::OnAnimationFileBrowse);
    connect(m_pSoundBrowse, &QPushButton::clicked, this, &CKorvel1View::OnSoundFileBrowse);
    connect(&m_btnPreview, &QPushButton::clicked, this, &CKorvel1View::OnPreview);
    connect(&m_ctlAnimation, &CAnimatedPicture::Clicked, this, &CKorvel1View::OnAnimationClicked);
    m_pEditAnimation = new QAction(tr("&Edit Animation..."), this);
    m_pEditAnimation->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_pEditAnimation->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_pEditAnimation);
    connect(m_pEditAnimation, &QAction::triggered, this, &CKorvel1View::OnEditAnimation);
    m_pEditSound = new QAction(tr("Edit &Sound..."), this);
    m_pEditSound->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    m_pEditSound->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_pEditSound);
    connect(m_pEditSound, &QAction::triggered, this, &CKorvel1View::OnEditSound);
    if (m_pDocument) {
        connect(m_pDocument, &CKorvel1Doc::Loaded, this, &CKorvel1View::OnDocumentLoaded);
        connect(m_pDocument, &CKorvel1Doc::FlushRequested, this, &CKorvel1View::RunPendingCapture);
    }
}

QString CKorvel1View::ButtonFilter() {
    return FileFilter()
        .Add(tr(MediaKinds::FilterText(GesturePart::Button)), PictureFormats::Suffixes())
        .AddAllFiles()
        .Notation();
}

QString CKorvel1View::AnimationFilter() {
    return MediaFilter(GesturePart::Animation).Notation();
}

QString CKorvel1View::SoundFilter() {
    return MediaFilter(GesturePart::Sound).Notation();
}

CKorvel1View::~CKorvel1View() {
    // A conversion under way is cancelled and its thread waited for.
    m_conversions.Clear();
    // The preview's sound does not outlive the form that played it.
    SoundPlayer::Instance().Stop();
}

QSize CKorvel1View::FormSize() {
    const DialogTemplate& form = DialogTemplates::GestureForm();
    return {DialogUnits::X(form.width), DialogUnits::Y(form.height)};
}

void CKorvel1View::BuildForm() {
    resize(FormSize());
    DialogBuilder form(this, DialogTemplates::GestureForm());
    form.Use(IDC_PREVIEW, &m_btnPreview).Use(IDC_ANIMATION, &m_ctlAnimation).Build();
    m_btnPreview.setFocusPolicy(Qt::NoFocus); // no tab stop
    m_btnPreview.resize(GestureAssembler::PreviewButtonSize());
    m_pButtonBrowse = form.Control<QPushButton>(IDC_BUTTON_BROWSE);
    m_pAnimationBrowse = form.Control<QPushButton>(IDC_ANIMATION_BROWSE);
    m_pSoundBrowse = form.Control<QPushButton>(IDC_SOUND_BROWSE);
    for (QPushButton* browse : {m_pButtonBrowse, m_pAnimationBrowse, m_pSoundBrowse}) {
        browse->setFlat(true);
    }
    m_pButtonFile = form.Control<QLineEdit>(IDC_BUTTON_FILE);
    m_pAnimationFile = form.Control<QLineEdit>(IDC_ANIMATION_FILE);
    m_pSoundFile = form.Control<QLineEdit>(IDC_SOUND_FILE);
    m_pTagLine = form.Control<QLineEdit>(IDC_TAGLINE);
    m_pTagLine->setMaxLength(65535);
    m_pTagLine->setValidator(new PackageTextValidator(PackageTextCodec(), kMaxTagLineBytes, m_pTagLine));
    connect(m_pTagLine, &QLineEdit::textChanged, this, &CKorvel1View::OnChangeTagLine);
    // The form's focus starts on its first control; tab order as the template lists the controls.
    setFocusProxy(m_pButtonBrowse);
    setTabOrder(m_pButtonBrowse, m_pAnimationBrowse);
    setTabOrder(m_pAnimationBrowse, m_pSoundBrowse);
    setTabOrder(m_pSoundBrowse, m_pTagLine);
}

QLineEdit* CKorvel1View::FileNameEdit(int id) const {
    switch (id) {
    case IDC_BUTTON_FILE:
        return m_pButtonFile;
    case IDC_ANIMATION_FILE:
        return m_pAnimationFile;
    case IDC_SOUND_FILE:
        return m_pSoundFile;
    default:
        return nullptr;
    }
}

void CKorvel1View::UpdateData(bool saveAndValidate) {
    const struct {
        QLineEdit* edit;
        QString* member;
    } fields[] = {{m_pSoundFile, &m_strSoundFile},
                  {m_pButtonFile, &m_strButtonFile},
                  {m_pAnimationFile, &m_strAnimationFile},
                  {m_pTagLine, &m_strTagLine}};
    for (const auto& field : fields) {
        if (saveAndValidate) {
            *field.member = field.edit->text();
        } else {
            ShowText(field.edit, *field.member);
        }
    }
}

void CKorvel1View::OnDocumentLoaded() {
    // What an opened package shows: its parts are inside it, not in files of their own. A part
    // the program cannot use opens all the same, and its field says so.
    const bool buttonShown = m_assembler.ShowOnPreviewButton(m_pDocument->Button());
    m_strButtonFile = buttonShown ? tr("<Internal Button File>") : tr("<Cannot Be Shown>");
    m_strAnimationFile = tr("<Internal Animation File>");
    m_bAnimationIsFile = false;
    m_clipOrigin.reset();
    m_strSoundFile = tr("<Internal Sound File>");
    m_pButtonFile->setToolTip(buttonShown ? QString() : UnusableButtonText());
    m_pAnimationFile->setToolTip(QString());
    m_pSoundFile->setToolTip(QString());
    // Whether the sound plays takes SDL, which is loaded with the first sound: that is settled
    // once the event loop runs, so that a package on the command line does not hold the main
    // window back for it. A sound picked meanwhile wins.
    QTimer::singleShot(0, this, [this, shown = ++m_nSoundShown] {
        if (shown == m_nSoundShown && m_pDocument && !SoundPlayer::Check(m_pDocument->Sound()).ok()) {
            m_strSoundFile = tr("<Cannot Be Played>");
            m_pSoundFile->setToolTip(UnusableSoundText());
            ShowText(m_pSoundFile, m_strSoundFile);
        }
    });
    // The animation is in the control already: TakeOpenedAnimation loaded it.
    m_strTagLine = QString::fromStdString(PackageTextCodec().Decode(m_pDocument->TagLine()));
    UpdateData(false);
}

QString CKorvel1View::UnusableButtonText() {
    return tr("The button image of this gesture cannot be shown.");
}

QString CKorvel1View::UnusableSoundText() {
    return tr("The sound of this gesture cannot be played.");
}

bool CKorvel1View::OpenPackage(const std::filesystem::path& path, const PackageOpen::Reader& reader) {
    // A package whose animation cannot be shown is not a gesture the program can edit; the
    // animation is loaded into the control once, and the document keeps that same block.
    std::optional<OpenedPackage> opened = PackageOpen::Read(path, reader);
    if (!opened) {
        return false;
    }
    if (!m_pDocument || !TakeOpenedAnimation(opened->animation)) {
        return PackageOpen::Refuse(path, PackageOpen::UnshownAnimation());
    }
    m_pDocument->TakePackage(path, std::move(*opened));
    return true;
}

bool CKorvel1View::TakeOpenedAnimation(const SharedBytes& animation) {
    // Loading replaces what the control played; its sound stops with it.
    StopPlayback();
    return m_assembler.LoadAnimation(animation);
}

void CKorvel1View::OnInitialUpdate() {
    UpdateData(false);
    for (QLineEdit* edit : {m_pAnimationFile, m_pButtonFile, m_pSoundFile}) {
        edit->setEnabled(false);
    }
    m_btnPreview.setToolTip(tr("Preview your gesture."));
    m_pAnimationBrowse->setToolTip(tr("Click to select your animation file."));
    m_pButtonBrowse->setToolTip(tr("Click to select your button file."));
    m_pSoundBrowse->setToolTip(tr("Click to select your sound file."));

    if (m_ctlAnimation.LoadedAsGif()) {
        PlaceAnimation();
        m_ctlAnimation.Play();
        // The animation shows its first frames, then stands still until a preview plays it; a
        // timer instead of a blocking wait keeps the window responsive meanwhile.
        QTimer::singleShot(kInitialPlayMs, this, &CKorvel1View::StopPlayback);
    } else {
        emit FrameFitWanted(FormSize());
    }
    if (m_pDocument) {
        m_pDocument->SetModifiedFlag(false);
    }
}

void CKorvel1View::OnActivateView(bool activate, CKorvel1View* activated, CKorvel1View* deactivated) {
    (void)activate;
    (void)activated;
    if (deactivated) {
        deactivated->StopPlayback();
    }
}

void CKorvel1View::StopPlayback() {
    m_ctlAnimation.StopPlayback();
    SoundPlayer::Instance().Stop();
}

void CKorvel1View::OnChangeTagLine() {
    UpdateData(true);
    if (!m_pDocument) {
        return;
    }
    // The box admits only what the package encoding holds, so the text always encodes.
    m_pDocument->SetTagLine(PackageTextCodec().Encode(m_strTagLine.toStdString()).value_or(std::string()));
}

void CKorvel1View::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    m_pEditAnimation->setEnabled(m_pDocument && !m_pDocument->Animation().empty() && !IsConverting());
    menu.addAction(m_pEditAnimation);
    m_pEditSound->setEnabled(m_pDocument && !m_pDocument->Sound().empty() && !IsConverting());
    menu.addAction(m_pEditSound);
    menu.exec(event->globalPos());
}

void CKorvel1View::OnEditSound() {
    if (!m_pDocument || m_pDocument->Sound().empty() || IsConverting()) {
        return;
    }
    StopPlayback();
    const auto problem = [this](const std::string& reason) {
        ShowProblem(
            PickProblem{PickProblem::Kind::Refused, tr("The sound cannot be edited.").toStdString(), reason});
    };
    const auto library = MediaLibrary::Get();
    if (!library) {
        problem(library.failure());
        return;
    }
    // The sound is converted from a file: it is written to a folder of the form's own, which
    // stays while its conversion may read it.
    m_soundEditFolder = std::make_unique<QTemporaryDir>();
    const QString written = m_soundEditFolder->filePath(QStringLiteral("sound.wav"));
    QFile file(written);
    const std::vector<std::uint8_t>& bytes = m_pDocument->Sound();
    if (!m_soundEditFolder->isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        ShowProblem(PickProblem{PickProblem::Kind::Unreadable,
                                tr("The sound could not be written for the editor.").toStdString(),
                                file.errorString().toStdString()});
        return;
    }
    file.close();
    const std::filesystem::path path = PathFromQt(written);
    // The waveform is read from 16-bit samples; a WAV of another encoding is converted to them.
    std::vector<std::uint8_t> samples = bytes;
    if (const std::optional<WavFormat> format = WavFormat::Read(bytes); !format || !format->Is16BitPcm()) {
        auto imported = (*library)->importAudio(path, {}, {});
        if (!imported) {
            problem(imported.failure().Text());
            return;
        }
        samples = std::move(imported->wav);
    }
    // What plays is cut and shaped as the conversion does it (ClipEditorDialog::SetSoundShaper).
    auto preview = SoundPreview::Make(std::move(samples), {});
    if (!preview) {
        problem(tr("It holds no sound samples.").toStdString());
        return;
    }
    const int rate = preview->Rate();
    const int channels = preview->Channels();
    ClipEditorDialog editor(std::move(preview), EditedSoundName(), ImportSettings::Load(), true, window());
    editor.SetSoundSource(rate, channels);
    editor.SetSoundShaper(ShaperOf(*library));
    editor.SetGestureRest(RestOf(m_pDocument));
    if (UserPrompts::Current().RunDialog(editor) != QDialog::Accepted || !editor.Model().SoundChanged()) {
        return; // Cancel, or OK untouched, keeps the sound byte for byte
    }
    m_editedSound = path;
    m_conversions.Add(GesturePart::Sound, path, editor.Settings());
}

QString CKorvel1View::EditedSoundName() const {
    if (!m_strSoundFile.isEmpty() && !m_strSoundFile.startsWith(QLatin1Char('<'))) {
        return m_strSoundFile;
    }
    return m_pDocument && !m_pDocument->GetPathName().empty() ? tr("Sound of %1").arg(m_pDocument->GetTitle())
                                                              : tr("Sound");
}

void CKorvel1View::OnEditAnimation() {
    if (!m_pDocument || m_pDocument->Animation().empty() || IsConverting()) {
        return;
    }
    StopPlayback();
    // An animation made from a clip is edited as that clip, as it was left: the span, the crop
    // and the caption are the clip's, not burnt into the GIF. A clip the editor cannot show now
    // leaves the GIF to edit.
    if (const std::optional<std::filesystem::path> clip = AnimationClip()) {
        const ClipEditorModel::Choices chosen = m_clipOrigin->chosen;
        std::string reason;
        if (RunClipEditor(*clip, FileNameFromPath(clip->filename()), ClipEditorUse::Reopened, reason,
                          &chosen)) {
            return;
        }
    }
    // The editor reads a file: the animation is written to a folder of the form's own, which
    // stays while its conversion may read it.
    m_editFolder = std::make_unique<QTemporaryDir>();
    const QString path = m_editFolder->filePath(QStringLiteral("animation.gif"));
    QFile file(path);
    const std::vector<std::uint8_t>& bytes = m_pDocument->Animation();
    if (!m_editFolder->isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        ShowProblem(PickProblem{PickProblem::Kind::Unreadable,
                                tr("The animation could not be written for the editor.").toStdString(),
                                file.errorString().toStdString()});
        return;
    }
    file.close();
    m_editedAnimation = PathFromQt(path);
    EditClip(m_editedAnimation, EditedAnimationName());
}

std::optional<std::filesystem::path> CKorvel1View::AnimationClip() const {
    if (!m_clipOrigin || !m_pDocument ||
        m_clipOrigin->animation.lock() != m_pDocument->SharedAnimation().Shared()) {
        return std::nullopt; // the animation has changed since (opened, undone, picked)
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_clipOrigin->clip, error)) {
        return std::nullopt;
    }
    return m_clipOrigin->clip;
}

QString CKorvel1View::EditedAnimationName() const {
    // The field's file names the window only while the animation is that very file: a clip's
    // name is not the name of the GIF made from it, and an opened package's field ("<Internal
    // Animation File>") names no file. A stored gesture's name does then.
    if (m_bAnimationIsFile && !m_strAnimationFile.isEmpty() &&
        !m_strAnimationFile.startsWith(QLatin1Char('<'))) {
        return m_strAnimationFile;
    }
    return m_pDocument && !m_pDocument->GetPathName().empty()
               ? tr("Animation of %1").arg(m_pDocument->GetTitle())
               : tr("Animation");
}

bool CKorvel1View::EditClip(const std::filesystem::path& path, const QString& name) {
    std::string reason;
    if (RunClipEditor(path, name, ClipEditorUse::Animation, reason)) {
        return true;
    }
    ShowProblem(PickProblem{PickProblem::Kind::Refused, tr("The animation cannot be edited.").toStdString(),
                            std::move(reason)});
    return false;
}

bool CKorvel1View::RunClipEditor(const std::filesystem::path& path, const QString& name, ClipEditorUse use,
                                 std::string& reason, const ClipEditorModel::Choices* restored) {
    const auto library = MediaLibrary::Get();
    if (!library) {
        reason = library.failure();
        return false;
    }
    auto preview = (*library)->openPreview(path);
    if (!preview) {
        reason = preview.failure().Text();
        return false;
    }
    // The clip's sound goes with the picture when the gesture has none and none comes with it.
    const bool soundWanted =
        use != ClipEditorUse::PickedWithSound && m_pDocument && m_pDocument->Sound().empty();
    ClipEditorDialog editor(std::move(*preview), name, ImportSettings::Load(), soundWanted, window());
    if (restored != nullptr) {
        editor.Restore(*restored);
    }
    editor.SetSoundShaper(ShaperOf(*library));
    editor.SetGestureRest(RestOf(m_pDocument));
    editor.SetEstimator([api = *library, path](const media::AnimationOptions& options,
                                               const media::ImportProgress& progress) {
        return api->estimateAnimation(path, options, progress);
    });
    if (UserPrompts::Current().RunDialog(editor) != QDialog::Accepted) {
        return true; // Cancel keeps the part the gesture had
    }
    if (const std::optional<QImage>& picture = editor.ButtonPicture()) {
        // The picture goes through the button capture as a picked picture does.
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture->save(&png, "PNG");
        PickedFile picked{path, std::vector<std::uint8_t>(png.data().begin(), png.data().end()), {}};
        if (m_assembler.MakePart(GesturePart::Button, std::move(picked))) {
            m_strButtonFile = name;
            UpdateData(false);
            m_captureTimer.start();
        }
    }
    ImportSettings settings = editor.Settings();
    // The gesture's animation untouched, or its clip as it was made, is kept as it is.
    // The sound's choices alone change the sound, not the animation.
    // A budget for the whole gesture changes the animation too.
    const bool changed = editor.Model().Changed() || settings.maxBytes.has_value();
    const bool convert = restored != nullptr
                             ? PictureChoices(editor.Model().Chosen()) != PictureChoices(*restored) ||
                                   settings.maxBytes.has_value()
                             : changed || use != ClipEditorUse::Animation;
    if (convert) {
        if (changed) {
            m_conversions.Add(GesturePart::Animation, path, settings);
        } else {
            // Untouched, a picked file is converted exactly as it was before the editor came.
            m_conversions.Add(GesturePart::Animation, path);
        }
        // A clip's GIF, once taken, is edited as the clip again; the gesture's GIF is not a clip.
        m_pendingOrigin.reset();
        if (use != ClipEditorUse::Animation) {
            m_pendingOrigin = ClipOrigin{path, editor.Model().Chosen(), {}};
        }
    }
    if (editor.ConvertSound()) {
        // Without an edit the animation is the clip's first seconds: so is its sound.
        settings.given.maxSeconds = settings.given.maxSeconds || settings.edit.IsNone();
        m_conversions.Add(GesturePart::Sound, path, settings);
    }
    return true;
}

void CKorvel1View::ShowProblem(const PickProblem& problem) {
    UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
                                       QString::fromStdString(problem.message),
                                       QString::fromStdString(problem.reason));
}

void CKorvel1View::OnButtonFileBrowse() {
    Browse(GesturePart::Button);
}

void CKorvel1View::OnAnimationFileBrowse() {
    Browse(GesturePart::Animation);
}

void CKorvel1View::OnSoundFileBrowse() {
    Browse(GesturePart::Sound);
}

void CKorvel1View::Browse(GesturePart part) {
    StopPlayback();
    struct Picker {
        QString filter;
        QString defaultSuffix;
    };
    const Picker picker = part == GesturePart::Button      ? Picker{ButtonFilter(), QStringLiteral("bmp")}
                          : part == GesturePart::Animation ? Picker{AnimationFilter(), QStringLiteral("gif")}
                                                           : Picker{SoundFilter(), QStringLiteral("wav")};
    const std::filesystem::path path =
        UserPrompts::Current().GetOpenFileName(window(), picker.filter, picker.defaultSuffix);
    if (!path.empty()) {
        Pick(part, path);
    }
}

bool CKorvel1View::Pick(GesturePart part, const std::filesystem::path& path) {
    switch (part) {
    case GesturePart::Button:
        return PickButtonFile(path);
    case GesturePart::Animation:
        return PickAnimationFile(path);
    case GesturePart::Sound:
        return PickSoundFile(path);
    }
    return false;
}

bool CKorvel1View::PickButtonFile(const std::filesystem::path& path) {
    const WaitCursor wait;
    const PickedFile picked = m_assembler.Take(GesturePart::Button, path);
    if (!picked) {
        ShowProblem(picked.status.failure());
        return false;
    }
    m_strButtonFile = FileNameFromPath(path.filename());
    m_pButtonFile->setToolTip(QString());
    UpdateData(false);
    m_captureTimer.start(); // a second pick within 500 ms replaces the first: one capture
    // A clip's first picture on the button, or a blank button, is said in the status bar.
    const std::string remark = GestureAssembler::ButtonPictureRemark(m_assembler.LastButtonPicture());
    if (auto* main = qobject_cast<QMainWindow*>(window()); main && !remark.empty()) {
        main->statusBar()->showMessage(tr("%1: %2").arg(m_strButtonFile, QString::fromStdString(remark)),
                                       kReportShownMs);
    }
    return true;
}

bool CKorvel1View::QueueIfConverted(GesturePart part, const std::filesystem::path& path) {
    if (!PartConverter::NeedsConversion(part, path)) {
        return false;
    }
    m_conversions.Add(part, path);
    return true;
}

bool CKorvel1View::PickAnimationFile(const std::filesystem::path& path) {
    return PickAnimation(path, ClipEditorUse::Picked);
}

bool CKorvel1View::PickAnimation(const std::filesystem::path& path, ClipEditorUse use) {
    if (PartConverter::NeedsConversion(GesturePart::Animation, path)) {
        // A clip or an animated picture opens the editor first. One the editor cannot show is
        // converted as it is, and the conversion says why it cannot be.
        std::string reason;
        if (!RunClipEditor(path, FileNameFromPath(path.filename()), use, reason)) {
            m_pendingOrigin.reset(); // not the editor's
            m_conversions.Add(GesturePart::Animation, path);
        }
        return true;
    }
    const WaitCursor wait;
    // Nothing was converted: the field has no tip.
    return TakeAnimation(PickedFile::Read(path), FileNameFromPath(path.filename()), QString());
}

bool CKorvel1View::PickSoundFile(const std::filesystem::path& path) {
    if (QueueIfConverted(GesturePart::Sound, path)) {
        return true;
    }
    const WaitCursor wait;
    PickedFile picked = m_assembler.Take(GesturePart::Sound, path);
    // A WAV is taken as it is; one the player does not play is marked as an opened package's
    // sound is, so that the form says so before it is saved.
    const bool plays = picked && SoundPlayer::Check(picked.bytes).ok();
    return TakeSound(std::move(picked), plays ? FileNameFromPath(path.filename()) : tr("<Cannot Be Played>"),
                     plays ? QString() : UnusableSoundText()); // nothing was converted
}

bool CKorvel1View::TakeAnimation(PickedFile file, const QString& name, const QString& tip) {
    SharedBytes animation;
    file = m_assembler.MakeAnimation(std::move(file), animation);
    if (!file) {
        // A refused file was loaded and emptied the control: show the previous animation again.
        if (file.status.failure().kind == PickProblem::Kind::Refused) {
            ShowDocumentAnimation();
        }
        ShowProblem(file.status.failure());
        return false;
    }
    m_strAnimationFile = name;
    m_pAnimationFile->setToolTip(tip);
    UpdateData(false);
    // A converted clip's origin is set again by its caller; any other animation has none.
    m_clipOrigin.reset();
    m_bAnimationIsFile = true;
    if (m_pDocument) {
        // The control keeps the same block: the animation is held once.
        m_pDocument->SetAnimation(std::move(animation));
    }
    PlaceAnimation();
    m_ctlAnimation.Play();
    m_stopTimer.start();
    return true;
}

bool CKorvel1View::TakeSound(PickedFile file, const QString& shown, const QString& tip) {
    if (!file) {
        ShowProblem(file.status.failure());
        return false;
    }
    m_strSoundFile = shown;
    ++m_nSoundShown;
    m_pSoundFile->setToolTip(tip);
    UpdateData(false);
    if (m_pDocument) {
        m_pDocument->SetSound(std::move(file.bytes));
    }
    return true;
}

QProgressDialog* CKorvel1View::ConversionProgress() const {
    return m_conversions.Progress();
}

void CKorvel1View::OnPartConverted(GesturePart part) {
    StopPlayback();
    PartConversion conversion = m_conversions.TakeConverted();
    // The gesture's own animation, edited, keeps the name its field showed.
    const bool edited = !m_editedAnimation.empty() && conversion.file.path == m_editedAnimation;
    const bool editedSound = !m_editedSound.empty() && conversion.file.path == m_editedSound;
    const QString name = edited        ? m_strAnimationFile
                         : editedSound ? m_strSoundFile
                                       : FileNameFromPath(conversion.file.path.filename());
    QStringList changes;
    for (const std::string& change : conversion.Changes()) {
        changes << QString::fromStdString(change);
    }
    const std::string facts = conversion ? ConversionSummary::Facts(conversion) : std::string();
    const QString tip = changes.join(QLatin1Char('\n'));
    const std::filesystem::path from = conversion.file.path;
    const bool converted = conversion.converted;
    const bool taken = part == GesturePart::Animation ? TakeAnimation(std::move(conversion.file), name, tip)
                                                      : TakeSound(std::move(conversion.file), name, tip);
    if (!taken) {
        return; // the previous part stays, and what it was made from
    }
    if (part == GesturePart::Animation) {
        m_bAnimationIsFile = !converted;
        if (m_pendingOrigin && m_pendingOrigin->clip == from && m_pDocument) {
            m_clipOrigin = m_pendingOrigin;
            m_clipOrigin->animation = m_pDocument->SharedAnimation().Shared();
        }
    }
    m_strConversionReport = changes.isEmpty() ? tr("%1: converted").arg(name)
                                              : tr("%1: %2").arg(name, changes.join(QStringLiteral("; ")));
    // The whole list does not fit a status bar: the bar says what matters first, and its Details
    // button opens the list.
    if (StatusNotice* notice = StatusNotice::Of(this)) {
        QString shownFacts = QString::fromStdString(facts);
        if (shownFacts.isEmpty()) {
            shownFacts = tr("converted");
        }
        const QString shortName = fontMetrics().elidedText(name, Qt::ElideMiddle, kReportNameWidth);
        StatusNotice::Message message;
        message.title = GestureFileType::MessageTitle();
        message.text = part == GesturePart::Animation ? tr("%1 was converted into the animation: %2.")
                                                      : tr("%1 was converted into the sound: %2.");
        message.text = message.text.arg(name, shownFacts);
        message.details =
            changes.isEmpty() ? tr("Nothing else was changed.") : changes.join(QLatin1Char('\n'));
        notice->Post(tr("%1: %2").arg(shortName, shownFacts), message, kReportShownMs);
    }
}

void CKorvel1View::ShowDocumentAnimation() {
    if (m_pDocument && !m_pDocument->Animation().empty()) {
        m_assembler.LoadAnimation(m_pDocument->SharedAnimation());
        m_ctlAnimation.Play();
        StopPlayback();
    }
}

void CKorvel1View::PlaceAnimation() {
    FrameRoom room;
    if (m_frameRoom) {
        room = m_frameRoom();
    } else if (const QScreen* screen = this->screen()) {
        room.largest = screen->availableGeometry().size();
    }
    const QSize size = m_ctlAnimation.GetDisplaySize();
    const AnimationPlacement::Result placed = AnimationPlacement::Place(size, room.largest, room.margins);
    m_ctlAnimation.ShowScaledTo(placed.control.size() == size ? QSize() : placed.control.size());
    m_ctlAnimation.setGeometry(placed.control);
    m_ctlAnimation.update();
    emit FrameSizeWanted(placed.frame);
}

void CKorvel1View::OnPreview() {
    UpdateData(true);
    StopPlayback();
    m_ctlAnimation.Play();
    // No sound: nothing plays (what played has stopped above).
    if (m_pDocument && !m_pDocument->Sound().empty()) {
        SoundPlayer::Instance().Play(m_pDocument->Sound());
    }
}

void CKorvel1View::OnAnimationClicked() {
    StopPlayback();
}

void CKorvel1View::CaptureButton() {
    m_captureTimer.stop();
    if (!m_pDocument) {
        return;
    }
    std::vector<std::uint8_t> bmp = m_assembler.CaptureButtonImage();
    if (bmp.empty()) {
        return; // the previous button image stays
    }
    // A new button image is a change of the gesture: closing it now asks to save it.
    m_pDocument->SetButton(std::move(bmp));
    // The button shows exactly what is stored.
    m_assembler.ShowOnPreviewButton(m_pDocument->Button());
}

void CKorvel1View::RunPendingCapture() {
    if (m_captureTimer.isActive()) {
        CaptureButton();
    }
}

void CKorvel1View::OnViewProperties() {
    if (!m_pDocument) {
        return;
    }
    const PropertyTexts texts = PropertyTexts::Format(
        m_pDocument->ButtonLength(), m_pDocument->AnimationLength(), m_pDocument->SoundLength(),
        static_cast<std::uint32_t>(m_pDocument->TagLine().size()));
    CPropertiesDialog dialog(texts, window());
    UserPrompts::Current().RunDialog(dialog);
}

bool CKorvel1View::OnCommand(int id) {
    QLineEdit* edit = FocusedEdit();
    switch (id) {
    case ID_EDIT_COPY:
        edit->copy();
        return true;
    case ID_EDIT_CUT:
        edit->cut();
        return true;
    case ID_EDIT_PASTE:
        edit->paste();
        return true;
    case ID_EDIT_UNDO:
        edit->undo();
        return true;
    case ID_VIEW_PROPERTIES:
        OnViewProperties();
        return true;
    default:
        return false;
    }
}

// The edit commands act on whatever edit box has the focus: disabled without one.
bool CKorvel1View::OnUpdateCommand(CCmdUI& ui) {
    QLineEdit* edit = FocusedEdit();
    switch (ui.id) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        ui.enabled = edit && edit->hasSelectedText();
        return true;
    case ID_EDIT_PASTE: {
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        ui.enabled = edit && clipboard && clipboard->hasText();
        return true;
    }
    case ID_EDIT_UNDO:
        ui.enabled = edit && edit->isUndoAvailable();
        return true;
    case ID_VIEW_PROPERTIES:
        return true;
    default:
        return false;
    }
}

CKorvel1View::DroppedKind CKorvel1View::KindOfDroppedName(const std::filesystem::path& path) {
    // As the pickers offer them: a name only the button picker offers is a button picture, and
    // so is a PNG's, a picture first.
    const MediaKind* kind = MediaKinds::OfName(path);
    if (kind != nullptr && kind->taking != MediaTaking::ByContent) {
        return kind->part == GesturePart::Animation ? DroppedKind::Animation : DroppedKind::Sound;
    }
    if (PictureFormats::HasPictureName(path)) {
        return DroppedKind::Button;
    }
    return DroppedKind::None;
}

CKorvel1View::DroppedKind CKorvel1View::KindOfDropped(const std::filesystem::path& path) {
    const DroppedKind kind = KindOfDroppedName(path);
    // Both the button and the animation picker offer PNG files: an animated one is the
    // animation, a still one the button picture.
    const MediaKind* media = MediaKinds::OfName(path);
    if (kind == DroppedKind::Button && media != nullptr && media->taking == MediaTaking::ByContent &&
        PartConverter::NeedsConversion(GesturePart::Animation, path)) {
        return DroppedKind::Animation;
    }
    return kind;
}

// Media files dropped on the form are picked as if chosen in their picker's dialog; anything
// else (a package) is left to the main window, which opens it.
void CKorvel1View::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || KindOfDroppedName(PathFromUrl(url)) == DroppedKind::None) {
            event->ignore();
            return;
        }
    }
    event->acceptProposedAction();
}

void CKorvel1View::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths.push_back(PathFromUrl(url));
    }
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, paths] {
        // A gesture has one part of each kind: of two clips dropped together the first is
        // taken, rather than the editor opening for each and the second replacing the first.
        std::vector<std::pair<std::filesystem::path, DroppedKind>> dropped;
        dropped.reserve(paths.size());
        for (const std::filesystem::path& path : paths) {
            const DroppedKind kind = KindOfDropped(path);
            if (std::none_of(dropped.begin(), dropped.end(),
                             [kind](const auto& file) { return file.second == kind; })) {
                dropped.emplace_back(path, kind);
            }
        }
        // The sounds come last: a clip's editor opens before any conversion's dialog shows, and
        // a sound dropped with the clip is the gesture's sound, in place of the clip's.
        std::stable_partition(dropped.begin(), dropped.end(),
                              [](const auto& file) { return file.second != DroppedKind::Sound; });
        const bool withSound = std::any_of(dropped.begin(), dropped.end(), [](const auto& file) {
            return file.second == DroppedKind::Sound;
        });
        for (const auto& [path, kind] : dropped) {
            StopPlayback();
            switch (kind) {
            case DroppedKind::Button:
                Pick(GesturePart::Button, path);
                break;
            case DroppedKind::Animation:
                PickAnimation(path, withSound ? ClipEditorUse::PickedWithSound : ClipEditorUse::Picked);
                break;
            case DroppedKind::Sound:
                Pick(GesturePart::Sound, path);
                break;
            case DroppedKind::None:
                break;
            }
        }
    });
}

} // namespace korvel
