/*
 * Runs the window in which a clip, or a sound alone, is cut, cropped, captioned and shaped before
 * it is converted. The widgets write the choices into the shared m_model and then call Refresh,
 * which redraws the position, rewords the controls and asks the estimator for a new size. Settings
 * goes on from there: it lays the model's choices and the byte budget over the settings the window
 * was opened with. Restore and ShowSoundChoices work the other way, from model to widgets, with
 * the widgets' signals blocked. Slow work runs on threads that post their results back as queued
 * calls, and the destructor joins them.
 */
#include "editor/ClipEditorDialog.h"

#include <algorithm>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/CaptionPainter.h"
#include "editor/ClipPictureView.h"
#include "editor/ClipTimeline.h"
#include "editor/SoundTimeline.h"
#include "gesture/GestureFileType.h"
#include "gesture/GesturePackage.h"
#include "platform/SoundPlayer.h"

namespace korvel {

namespace {

// The preview's pictures at most this on their longer side; the filmstrip's and the waveform's
// resolution.
constexpr int kPreviewSide = 480;
constexpr int kFilmstripPictures = 12;
constexpr int kFilmstripSide = 96;
constexpr int kWaveformColumns = 600;
// Sets how often the position is redrawn while playing. The position itself comes from
// m_playClock, so a late tick skips ahead instead of slowing the pictures down.
constexpr int kPlayTickMs = 10;

// Copies row by row, so that the two images' rows may start at different distances in memory. The
// result owns its pixels and may outlive the picture it was made from.
QImage ImageOf(const media::RgbaImage& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(image.scanLine(y), picture.at(0, y), picture.stride());
    }
    return image;
}

// Two decimals in the user's locale: 1.5 becomes "1.50" or "1,50".
QString Seconds(double seconds) {
    return QLocale().toString(seconds, 'f', 2);
}

// The upper end of both fade boxes; Refresh lowers it further to the length of the sound kept.
constexpr int kMostFadeMs = 10000;
constexpr int kMostBudgetKiB = 4 * 1024 * 1024; // 4 GiB, what a package's blocks can hold
constexpr std::size_t kKiB = 1024;
// The model holds fades in seconds and the boxes show milliseconds: multiplying by this goes to
// the model, dividing by it comes back.
constexpr double kMillisecond = 0.001;

} // namespace

// The preview must not be null. The model is built from m_preview, not from the parameter, which
// has been moved from by then; this relies on m_preview being declared before m_model, since
// members are initialised in the order of their declaration.
ClipEditorDialog::ClipEditorDialog(std::unique_ptr<media::ClipPreview> preview, const QString& name,
                                   const ImportSettings& settings, bool soundWanted, QWidget* parent)
    : QDialog(parent), m_preview(std::move(preview)), m_settings(settings),
      m_model(m_preview->Info().seconds, m_preview->Info().frameRate, m_preview->Info().width,
              m_preview->Info().height, settings.maxSeconds, settings.maxSide) {
    // The model has to know its sound before BuildWindow runs, because the sound controls take
    // their ranges and first values from it.
    if (m_preview->Info().kind == media::MediaKind::Wav) {
        m_model.SetSoundOnly();
    } else if (m_preview->Info().sound) {
        m_model.SetSoundSource(m_model.SoundSeconds(), m_preview->Info().soundRate,
                               m_preview->Info().soundChannels);
    }
    BuildWindow(name);
    // A clip without sound stays unchecked even when the caller wants the sound.
    m_pSound->setChecked(soundWanted && m_preview->Info().sound);
    m_playTimer.setInterval(kPlayTickMs);
    connect(&m_playTimer, &QTimer::timeout, this, &ClipEditorDialog::OnPlayTick);
    ShowPosition();
    Refresh();
    // Comes last because the threads' results are handed to timelines that BuildWindow creates.
    StartFilmstripAndWaveform();
}

// The threads use m_preview and m_bStop, so they have to end before the members go; destroying a
// std::thread that is still joinable would also terminate the program. The flag is raised before
// the first join, so that all three can wind up at the same time. Results already posted to this
// window but not yet delivered are dropped by Qt when the object is destroyed.
ClipEditorDialog::~ClipEditorDialog() {
    m_bStop.store(true);
    if (m_filmstrip.joinable()) {
        m_filmstrip.join();
    }
    if (m_waveform.joinable()) {
        m_waveform.join();
    }
    if (m_loudness.joinable()) {
        m_loudness.join();
    }
}

// Builds the window from top to bottom. The controls get their first values before their signals
// are connected, so filling them does not run Refresh while widgets it needs, such as m_pStored,
// do not exist yet.
void ClipEditorDialog::BuildWindow(const QString& name) {
    setWindowTitle(tr("Edit %1").arg(name));
    auto* layout = new QVBoxLayout(this);
    m_pPicture = new ClipPictureView(m_model, this);
    layout->addWidget(m_pPicture, 1);
    m_pTimeline = new ClipTimeline(m_model, this);
    layout->addWidget(m_pTimeline);
    m_pSoundTimeline = new SoundTimeline(m_model, this);
    layout->addWidget(m_pSoundTimeline);

    auto* playRow = new QHBoxLayout;
    m_pPlay = new QPushButton(tr("&Play"), this);
    m_pPlay->setToolTip(tr("Plays the edit from its start (Space)"));
    playRow->addWidget(m_pPlay);
    m_pNumbers = new QLabel(this);
    m_pNumbers->setToolTip(tr("I and O set the start and end at the playing position; Left and Right "
                              "step one picture, with Shift one second"));
    // Figures of one width, so that the line stands still while the numbers change.
    m_pNumbers->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    playRow->addWidget(m_pNumbers, 1);
    m_pLoudness = new QLabel(this);
    m_pLoudness->setToolTip(tr("The sound's loudness as measured"));
    playRow->addSpacing(m_pLoudness->fontMetrics().averageCharWidth() * 2);
    playRow->addWidget(m_pLoudness);
    layout->addLayout(playRow);
    // How the span is set, where a new user looks for it.
    auto* hint =
        new QLabel(tr("I and O set the start and end at the playing position; Left and Right step one "
                      "picture, Shift+Left and Shift+Right one second; Space plays."),
                   this);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint);
    if (SoundOnly()) {
        hint->setText(tr("I and O set the sound's start and end at the position; Left and Right step "
                         "a twentieth of a second, Shift+Left and Shift+Right one second; Space plays."));
    }

    auto* pictureControls = new QWidget(this);
    auto* grid = new QGridLayout(pictureControls);
    grid->setContentsMargins(0, 0, 0, 0);
    m_pCrop = new QComboBox(this);
    // The index is cast straight to CropPreset in the handler below and back again in Restore, so
    // the order of these items has to match the order of the enumerators.
    m_pCrop->addItems({tr("Free"), tr("1:1"), tr("4:5"), tr("9:16"), tr("16:9")});
    auto* cropLabel = new QLabel(tr("&Crop:"), this);
    cropLabel->setBuddy(m_pCrop);
    grid->addWidget(cropLabel, 0, 0);
    grid->addWidget(m_pCrop, 0, 1);
    m_pMaxSide = new QSpinBox(this);
    m_pMaxSide->setRange(ClipEditorModel::kLeastMaxSide, ClipEditorModel::kMostMaxSide);
    m_pMaxSide->setValue(m_model.MaxSide());
    m_pMaxSide->setSuffix(tr(" px, longer side"));
    m_pMaxSide->setToolTip(tr("The longer side of the stored pictures at most"));
    auto* sizeLabel = new QLabel(tr("Stored &size:"), this);
    sizeLabel->setBuddy(m_pMaxSide);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(m_pMaxSide, 0, 3);
    m_pSpeed = new QDoubleSpinBox(this);
    m_pSpeed->setRange(media::ClipEdit::kMinSpeed, media::ClipEdit::kMaxSpeed);
    m_pSpeed->setSingleStep(0.25);
    // Speed 1 is set before valueChanged is connected, so the model is not told of it.
    m_pSpeed->setValue(1);
    m_pSpeed->setSuffix(tr("x"));
    auto* speedLabel = new QLabel(tr("Spee&d:"), this);
    speedLabel->setBuddy(m_pSpeed);
    grid->addWidget(speedLabel, 1, 0);
    grid->addWidget(m_pSpeed, 1, 1);
    m_pReverse = new QCheckBox(tr("&Reverse"), this);
    m_pBoomerang = new QCheckBox(tr("&Boomerang"), this);
    m_pBoomerang->setToolTip(tr("Forwards, then backwards"));
    auto* directions = new QHBoxLayout;
    directions->addWidget(m_pReverse);
    directions->addWidget(m_pBoomerang);
    directions->addStretch();
    grid->addLayout(directions, 1, 2, 1, 2);
    m_pCaption = new QLineEdit(this);
    m_pCaption->setPlaceholderText(tr("A line of text over the pictures"));
    auto* captionLabel = new QLabel(tr("C&aption:"), this);
    captionLabel->setBuddy(m_pCaption);
    grid->addWidget(captionLabel, 2, 0);
    grid->addWidget(m_pCaption, 2, 1, 1, 2);
    m_pCaptionAt = new QComboBox(this);
    // Index 1 means the top; the handler below and Restore both count on this order.
    m_pCaptionAt->addItems({tr("At the bottom"), tr("At the top")});
    m_pCaptionAt->setAccessibleName(tr("Caption place"));
    grid->addWidget(m_pCaptionAt, 2, 3);
    m_pBudget = new QSpinBox(this);
    m_pBudget->setRange(0, kMostBudgetKiB);
    m_pBudget->setSingleStep(100);
    // Qt shows this text in place of the number at the box's minimum, here 0, and Budget reads 0
    // as no budget.
    m_pBudget->setSpecialValueText(tr("No limit"));
    m_pBudget->setSuffix(tr(" KiB"));
    m_pBudget->setToolTip(tr("The whole gesture's bytes at most: the sound's format, the frame rate and the "
                             "colours are given up first, and the pictures' size last"));
    auto* budgetLabel = new QLabel(tr("&Gesture at most:"), this);
    budgetLabel->setBuddy(m_pBudget);
    grid->addWidget(budgetLabel, 3, 0);
    grid->addWidget(m_pBudget, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(pictureControls);
    // BuildSoundControls shows or hides m_pSoundTimeline, so that widget has to be created before
    // this call.
    layout->addWidget(BuildSoundControls());

    auto* actions = new QHBoxLayout;
    m_pSound = new QCheckBox(tr("Also convert the clip's s&ound"), this);
    m_pSound->setEnabled(m_preview->Info().sound);
    actions->addWidget(m_pSound);
    actions->addStretch();
    auto* useButton = new QPushButton(tr("&Use This Picture as the Button"), this);
    actions->addWidget(useButton);
    layout->addLayout(actions);
    // For a sound alone the picture widgets are created all the same and then hidden, so the rest
    // of the class can use their pointers without testing them.
    if (SoundOnly()) {
        // The casts give every element the same type; a braced list of different widget pointers
        // could not be deduced for the loop.
        for (QWidget* picture :
             {static_cast<QWidget*>(m_pPicture), static_cast<QWidget*>(m_pTimeline), pictureControls,
              static_cast<QWidget*>(m_pSound), static_cast<QWidget*>(useButton)}) {
            picture->hide();
        }
    }

    m_pStored = new QLabel(this);
    m_pStored->setWordWrap(true);
    layout->addWidget(m_pStored);
    // Whether the clip's sound is taken changes the whole package's bytes.
    connect(m_pSound, &QCheckBox::toggled, this, [this] { m_pStored->setText(StoredText()); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    connect(m_pPlay, &QPushButton::clicked, this, &ClipEditorDialog::TogglePlay);
    connect(useButton, &QPushButton::clicked, this, &ClipEditorDialog::UseThisPicture);
    connect(m_pTimeline, &ClipTimeline::PositionChanged, this, &ClipEditorDialog::ShowPosition);
    connect(m_pSoundTimeline, &SoundTimeline::PositionChanged, this, &ClipEditorDialog::ShowPosition);
    connect(m_pSoundTimeline, &SoundTimeline::SpanChanged, this, &ClipEditorDialog::Refresh);
    // The span decides what is stored, so a change of it needs the full Refresh, while a mere move
    // of the position, connected above, needs ShowPosition alone.
    connect(m_pTimeline, &ClipTimeline::SpanChanged, this, [this] {
        ShowPosition();
        Refresh();
    });
    connect(m_pPicture, &ClipPictureView::CropChanged, this, &ClipEditorDialog::Refresh);
    // The preset changes the crop box in the model behind the picture view's back, so the view is
    // told to repaint. CropChanged comes from the view itself and needs no such call.
    connect(m_pCrop, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.SetPreset(static_cast<CropPreset>(index));
        m_pPicture->update();
        Refresh();
    });
    // The budget is kept in the spin box and not in the model: Budget reads it from there, so
    // there is nothing to store here.
    connect(m_pBudget, &QSpinBox::valueChanged, this, [this] { Refresh(); });
    connect(m_pMaxSide, &QSpinBox::valueChanged, this, [this](int side) {
        m_model.SetMaxSide(side);
        Refresh();
    });
    connect(m_pSpeed, &QDoubleSpinBox::valueChanged, this, [this](double speed) {
        m_model.SetSpeed(speed);
        Refresh();
    });
    connect(m_pReverse, &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetReverse(on);
        Refresh();
    });
    connect(m_pBoomerang, &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetBoomerang(on);
        Refresh();
    });
    // The text goes to the model for Restore to show again, while the drawn caption is made from
    // the field itself, in Caption.
    connect(m_pCaption, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.SetCaption(text.toStdString());
        Refresh();
    });
    connect(m_pCaptionAt, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.SetCaptionAtTop(index == 1);
        Refresh();
    });
    // The focus starts on the timeline that is in view: the picture timeline is hidden for a sound
    // alone, and the sound timeline starts hidden for a clip unless its sound is separate.
    if (SoundOnly()) {
        m_pSoundTimeline->setFocus();
    } else {
        m_pTimeline->setFocus();
    }
}

// Creates the sound group, fills it from the model through ShowSoundChoices and connects the
// handlers last. Each handler writes one choice into the model and then refreshes the window.
QGroupBox* ClipEditorDialog::BuildSoundControls() {
    auto* box = new QGroupBox(tr("Sound"), this);
    auto* grid = new QGridLayout(box);
    m_pSeparate = new QCheckBox(tr("Separate sou&nd"), box);
    m_pSeparate->setToolTip(tr("The sound gets a start and end of its own instead of the pictures'"));
    grid->addWidget(m_pSeparate, 0, 0, 1, 2);
    m_pOffset = new QDoubleSpinBox(box);
    m_pOffset->setDecimals(2);
    m_pOffset->setSingleStep(ClipEditorModel::kGrid);
    // The sound may start as much as its whole length before the pictures and as late as the
    // clip's end: with 8 s of sound and a 5 s clip the range is -8 to 5.
    m_pOffset->setRange(-m_model.SoundSeconds(), m_model.ClipSeconds());
    m_pOffset->setSuffix(tr(" s"));
    m_pOffset->setToolTip(tr("When the sound starts after the pictures' start (before it when negative)"));
    m_pOffsetLabel = new QLabel(tr("Offs&et:"), box);
    m_pOffsetLabel->setBuddy(m_pOffset);
    grid->addWidget(m_pOffsetLabel, 0, 2);
    grid->addWidget(m_pOffset, 0, 3);

    m_pPitchLabel = new QLabel(tr("Speed changes:"), box);
    grid->addWidget(m_pPitchLabel, 1, 0);
    // The two radio buttons share the parent box, which makes them exclusive: checking one
    // unchecks the other.
    m_pKeepPitch = new QRadioButton(tr("&Keep pitch"), box);
    m_pChipmunk = new QRadioButton(tr("C&hipmunk"), box);
    m_pChipmunk->setToolTip(tr("Faster is higher, slower is lower"));
    auto* pitch = new QHBoxLayout;
    pitch->addWidget(m_pKeepPitch);
    pitch->addWidget(m_pChipmunk);
    pitch->addStretch();
    grid->addLayout(pitch, 1, 1);
    m_pEvenLoudness = new QCheckBox(tr("Even out &loudness to"), box);
    grid->addWidget(m_pEvenLoudness, 1, 2);
    m_pTarget = new QDoubleSpinBox(box);
    m_pTarget->setDecimals(1);
    m_pTarget->setRange(SoundChoices::kLeastTarget, SoundChoices::kMostTarget);
    m_pTarget->setSuffix(tr(" LUFS"));
    m_pTarget->setAccessibleName(tr("Loudness target"));
    grid->addWidget(m_pTarget, 1, 3);

    m_pFadeIn = new QSpinBox(box);
    m_pFadeOut = new QSpinBox(box);
    for (QSpinBox* fade : {m_pFadeIn, m_pFadeOut}) {
        fade->setRange(0, kMostFadeMs);
        fade->setSuffix(tr(" ms"));
    }
    auto* fadeInLabel = new QLabel(tr("Fade &in:"), box);
    fadeInLabel->setBuddy(m_pFadeIn);
    auto* fadeOutLabel = new QLabel(tr("&Fade out:"), box);
    fadeOutLabel->setBuddy(m_pFadeOut);
    grid->addWidget(fadeInLabel, 2, 0);
    grid->addWidget(m_pFadeIn, 2, 1);
    grid->addWidget(fadeOutLabel, 2, 2);
    grid->addWidget(m_pFadeOut, 2, 3);

    m_pFormat = new QComboBox(box);
    // The two empty items reserve index 0 for chat and index 1 for full; Refresh writes their
    // texts, since these contain sizes that change with the edit.
    m_pFormat->addItems({QString(), QString()});
    auto* formatLabel = new QLabel(tr("For&mat:"), box);
    formatLabel->setBuddy(m_pFormat);
    grid->addWidget(formatLabel, 3, 0);
    grid->addWidget(m_pFormat, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    if (SoundOnly()) {
        for (QWidget* picture : {static_cast<QWidget*>(m_pSeparate), static_cast<QWidget*>(m_pOffsetLabel),
                                 static_cast<QWidget*>(m_pOffset), static_cast<QWidget*>(m_pPitchLabel),
                                 static_cast<QWidget*>(m_pKeepPitch), static_cast<QWidget*>(m_pChipmunk)}) {
            picture->hide();
        }
        // The loudness takes the row the pitch, which a sound alone has no use for, leaves.
        grid->addWidget(m_pEvenLoudness, 1, 0, 1, 2);
        // Adding a widget that the grid already holds moves it to the new cells, so neither the
        // check box nor the target appears twice.
        grid->addWidget(m_pTarget, 1, 2, 1, 2);
    } else {
        // For a clip the timeline of the sound starts hidden, and ShowSoundChoices below brings it
        // into view when the sound is separate. Without sound the group stays visible but cannot
        // be used.
        m_pSoundTimeline->hide();
        box->setEnabled(m_preview->Info().sound);
    }
    ShowSoundChoices();

    // A separate sound also turns on the offset and shows the sound's timeline, so the controls
    // are read anew from the model before the refresh.
    connect(m_pSeparate, &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetSeparateSound(on);
        ShowSoundChoices();
        Refresh();
    });
    connect(m_pOffset, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        m_model.SetSoundOffset(seconds);
        Refresh();
    });
    // One connection serves both radio buttons: choosing the chipmunk unchecks this one, which
    // arrives here as false.
    connect(m_pKeepPitch, &QRadioButton::toggled, this, [this](bool on) {
        m_model.SetKeepPitch(on);
        Refresh();
    });
    // The target can be edited only while it is in use. ShowSoundChoices repeats this step,
    // because it blocks the signal that leads here.
    connect(m_pEvenLoudness, &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetEvenLoudness(on);
        m_pTarget->setEnabled(on);
        Refresh();
    });
    connect(m_pTarget, &QDoubleSpinBox::valueChanged, this, [this](double lufs) {
        m_model.SetLoudnessTarget(lufs);
        Refresh();
    });
    // The model takes seconds: 250 ms is stored as 0.25. Refresh then shows the fade as the model
    // holds it.
    connect(m_pFadeIn, &QSpinBox::valueChanged, this, [this](int ms) {
        m_model.SetFadeIn(ms * kMillisecond);
        Refresh();
    });
    connect(m_pFadeOut, &QSpinBox::valueChanged, this, [this](int ms) {
        m_model.SetFadeOut(ms * kMillisecond);
        Refresh();
    });
    connect(m_pFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.SetSoundFormat(index == 1 ? SoundFormat::Full : SoundFormat::Chat);
        Refresh();
    });
    return box;
}

// Copies the model's sound choices into the controls. Every control set here has its signals
// blocked until the end of the function; otherwise the first value shown would run its handler and
// Refresh while the other controls still hold old values.
void ClipEditorDialog::ShowSoundChoices() {
    const SoundChoices sound = m_model.Sound();
    const QSignalBlocker separate(m_pSeparate);
    const QSignalBlocker offset(m_pOffset);
    // Both radio buttons are blocked, because checking one also makes the other emit toggled.
    const QSignalBlocker keepPitch(m_pKeepPitch);
    const QSignalBlocker chipmunk(m_pChipmunk);
    const QSignalBlocker even(m_pEvenLoudness);
    const QSignalBlocker target(m_pTarget);
    const QSignalBlocker fadeIn(m_pFadeIn);
    const QSignalBlocker fadeOut(m_pFadeOut);
    const QSignalBlocker format(m_pFormat);
    m_pSeparate->setChecked(sound.separate);
    m_pOffset->setValue(sound.offset);
    m_pOffset->setEnabled(sound.separate);
    m_pOffsetLabel->setEnabled(sound.separate);
    // For a sound alone this timeline is the main one and stays in view whatever the choice says.
    if (!SoundOnly()) {
        m_pSoundTimeline->setVisible(sound.separate);
    }
    (sound.keepPitch ? m_pKeepPitch : m_pChipmunk)->setChecked(true);
    m_pEvenLoudness->setChecked(sound.evenLoudness);
    m_pTarget->setValue(sound.loudnessTarget);
    m_pTarget->setEnabled(sound.evenLoudness);
    // Rounded, since the division can end just below a whole number: 249.9999 gives 250, where the
    // cast alone would give 249.
    m_pFadeIn->setValue(static_cast<int>(std::lround(sound.fadeIn / kMillisecond)));
    m_pFadeOut->setValue(static_cast<int>(std::lround(sound.fadeOut / kMillisecond)));
    m_pFormat->setCurrentIndex(sound.format == SoundFormat::Full ? 1 : 0);
}

// Replaces the rate and channel count and keeps the length. The refresh rewrites the full format's
// label, which names both, and the byte counts.
void ClipEditorDialog::SetSoundSource(int rate, int channels) {
    m_model.SetSoundSource(m_model.SoundSeconds(), rate, channels);
    Refresh();
}

// The sound's span for the edit as it stands now, under the time limit the window was opened with.
media::SoundSpan ClipEditorDialog::SoundSpan() const {
    return m_model.Sound().SpanFor(m_model.Edit(), m_settings.maxSeconds);
}

// Touches the model and the label and does not refresh, so a measurement coming in from a thread
// starts no new estimate. Without a value the label becomes empty.
void ClipEditorDialog::SetMeasuredLoudness(std::optional<double> lufs) {
    m_model.SetMeasuredLoudness(lufs);
    m_pLoudness->setText(LoudnessText());
}

QString ClipEditorDialog::LoudnessText() const {
    const std::optional<double>& lufs = m_model.MeasuredLoudness();
    return lufs ? tr("%1 LUFS").arg(QLocale().toString(*lufs, 'f', 1)) : QString();
}

// Puts earlier choices back. The model takes them first and the controls are then set from the
// model, so they show what it made of the choices rather than what was passed in.
void ClipEditorDialog::Restore(const ClipEditorModel::Choices& chosen) {
    m_model.Restore(chosen);
    // The controls show the model's choices; their signals would set them again (the preset's
    // would centre the box).
    const QSignalBlocker crop(m_pCrop);
    const QSignalBlocker maxSide(m_pMaxSide);
    const QSignalBlocker speed(m_pSpeed);
    const QSignalBlocker reverse(m_pReverse);
    const QSignalBlocker boomerang(m_pBoomerang);
    const QSignalBlocker caption(m_pCaption);
    const QSignalBlocker captionAt(m_pCaptionAt);
    m_pCrop->setCurrentIndex(static_cast<int>(m_model.Preset()));
    m_pMaxSide->setValue(m_model.MaxSide());
    m_pSpeed->setValue(m_model.Speed());
    m_pReverse->setChecked(m_model.Reverse());
    m_pBoomerang->setChecked(m_model.Boomerang());
    m_pCaption->setText(QString::fromStdString(m_model.Caption()));
    m_pCaptionAt->setCurrentIndex(m_model.CaptionAtTop() ? 1 : 0);
    // This function has blockers of its own, so the sound controls need none above.
    ShowSoundChoices();
    // The preset's handler, which would otherwise repaint the picture view, is blocked here.
    m_pPicture->update();
    // Has to follow the filling of the caption field, because the caption is painted from the
    // field's text.
    Refresh();
}

// Starts one thread for the filmstrip and one for the waveform, so that the window opens without
// waiting for either. Both use the preview through a plain pointer, which stays valid because the
// destructor joins them before m_preview is destroyed.
void ClipEditorDialog::StartFilmstripAndWaveform() {
    const media::ClipPreview* preview = m_preview.get();
    if (!SoundOnly()) {
        m_filmstrip = std::thread([this, preview] {
            preview->Filmstrip(kFilmstripPictures, kFilmstripSide,
                               [this](int index, double, media::RgbaImage picture) {
                                   // Once the window is closing, no further picture is converted
                                   // or posted.
                                   if (m_bStop.load()) {
                                       return false;
                                   }
                                   // Widgets may be touched only on the window's thread, so the
                                   // picture travels there in a queued call. The conversion to
                                   // QImage is part of the capture and therefore still runs on
                                   // this thread.
                                   QMetaObject::invokeMethod(
                                       this,
                                       [this, index, image = ImageOf(picture)] {
                                           m_pTimeline->SetFilmstripPicture(index, kFilmstripPictures, image);
                                       },
                                       Qt::QueuedConnection);
                                   return true;
                               });
        });
    }
    if (m_preview->Info().sound) {
        m_waveform = std::thread([this, preview] {
            // The flag itself is passed in, as this is one long call with no callback in which to
            // test it. Without peaks nothing is posted.
            auto peaks = preview->Waveform(kWaveformColumns, &m_bStop);
            if (peaks) {
                QMetaObject::invokeMethod(
                    this,
                    [this, got = std::move(*peaks)]() mutable {
                        // The first timeline gets the peaks before they are moved into the second;
                        // in the other order it would be handed an emptied value.
                        m_pSoundTimeline->SetWaveform(got);
                        m_pTimeline->SetWaveform(std::move(got));
                    },
                    Qt::QueuedConnection);
            }
        });
    } else {
        // No thread will deliver a waveform in this case, so both timelines are told at once.
        m_pTimeline->SetNoSound();
        m_pSoundTimeline->SetNoSound();
    }
}

// Shows the position and the span without changing the model or asking for an estimate, which
// makes it fit to be called on every play tick.
void ClipEditorDialog::ShowPosition() {
    // Repainted in both modes, since a clip can show this timeline too when its sound is separate.
    m_pSoundTimeline->update();
    if (SoundOnly()) {
        m_pNumbers->setText(tr("At %1 s    Sound %2 to %3 s, %4 s of %5 s")
                                .arg(Seconds(m_model.SoundPosition()), Seconds(m_model.SoundIn()),
                                     Seconds(m_model.SoundOut()), Seconds(m_model.KeptSoundSeconds()),
                                     Seconds(m_model.SoundSeconds())));
        return;
    }
    // Fetched on the window's thread at the small preview size. When there is no picture for this
    // position, the one shown before stays.
    auto picture = m_preview->PictureAt(m_model.Position(), kPreviewSide);
    if (picture) {
        m_pPicture->SetPicture(ImageOf(picture->picture));
    }
    m_pTimeline->update();
    m_pNumbers->setText(tr("At %1 s    Span %2 to %3 s, %4 s of %5 s")
                            .arg(Seconds(m_model.Position()), Seconds(m_model.In()), Seconds(m_model.Out()),
                                 Seconds(m_model.SpanSeconds()), Seconds(m_model.ClipSeconds())));
}

// Replaces the worker, if there was one, and asks for a first estimate. Until this has been called
// StoredText shows the planned figures alone.
void ClipEditorDialog::SetEstimator(EstimateWorker::Estimator estimator) {
    delete m_pEstimate;
    m_pEstimate = new EstimateWorker(std::move(estimator), this);
    // A finished estimate rewrites the line and does not call Refresh, which would request another
    // estimate in answer to each one.
    connect(m_pEstimate, &EstimateWorker::Finished, this, [this] { m_pStored->setText(StoredText()); });
    Refresh();
}

void ClipEditorDialog::SetGestureRest(const GestureRest& rest) {
    m_rest = rest;
    m_pStored->setText(StoredText());
}

// Adds the size of the whole gesture to a line, when the gesture's other parts are known. A sound
// made here is counted in the format from Settings and not the one in the model, because the
// budget may have turned it into chat.
QString ClipEditorDialog::WithGesture(const QString& line, std::size_t animationBytes) const {
    if (!m_rest) {
        return line;
    }
    // The sound in the format chosen when this window makes it; the gesture's own otherwise.
    const std::size_t sound = SoundMadeHere() ? m_model.SoundBytes(Settings().sound.format) : m_rest->sound;
    const std::uint64_t bytes = GesturePackageBytes({m_rest->button, animationBytes, sound}, m_rest->tagLine);
    return tr("%1; the gesture about %2").arg(line, QLocale().formattedDataSize(static_cast<qint64>(bytes)));
}

// Words the line about what will be stored. It goes from the least known to the most: the plan
// without an estimator, the plan while measuring, the reason when measuring failed, and at last
// the measured figures.
QString ClipEditorDialog::StoredText() const {
    if (SoundOnly()) {
        // A sound alone makes no animation, so the one the gesture already has is counted, or 0
        // bytes when the gesture is not known.
        return WithGesture(tr("Stores %1 s of sound, %2")
                               .arg(Seconds(m_model.KeptSoundSeconds()),
                                    QLocale().formattedDataSize(
                                        static_cast<qint64>(m_model.SoundBytes(m_model.Sound().format)))),
                           m_rest ? m_rest->animation : 0);
    }
    // Shared by the plan and the measured result, so both read alike. The rate has three
    // significant digits: 12.5 stays 12.5 and 29.97 becomes 30.
    const auto line = [](double seconds, int width, int height, double rate, int colours) {
        return tr("Stores %1 s at %2 x %3, %4 fps, up to %5 colours")
            .arg(Seconds(seconds))
            .arg(width)
            .arg(height)
            .arg(QLocale().toString(rate, 'g', 3))
            .arg(colours);
    };
    const auto [width, height] = m_model.StoredSize();
    QString planned = line(m_model.StoredSeconds(), width, height, m_model.StoredRate(), 255);
    if (m_pEstimate == nullptr) {
        return planned;
    }
    // While a request is running no bytes are shown, so that a figure for an earlier edit is not
    // taken for the current one.
    if (m_pEstimate->Busy() || !m_pEstimate->Latest()) {
        return tr("%1, measuring the size\u2026").arg(planned);
    }
    const EstimateWorker::Estimate& estimate = *m_pEstimate->Latest();
    if (!estimate) {
        const media::MediaFailure& failure = estimate.failure();
        // This wording needs a budget for the gesture and a known smallest size. PackageBytes
        // turns the animation's smallest size into that of the whole gesture, so that both numbers
        // in the text measure the same thing.
        if (const std::optional<PackageBudget> budget = Budget();
            budget && failure.error() == media::MediaError::BudgetTooSmall && failure.smallestBytes() > 0) {
            // The gesture's budget is too small: how small it can be, and how long a span would fit.
            QString text =
                tr("%1; the gesture does not fit in %2: the smallest takes about %3")
                    .arg(planned, QLocale().formattedDataSize(static_cast<qint64>(budget->Bytes())),
                         QLocale().formattedDataSize(
                             static_cast<qint64>(budget->PackageBytes(failure.smallestBytes()))));
            // The length that would fit is added when one can be worked out; otherwise the text
            // ends with the smallest size.
            if (const std::optional<double> fits =
                    budget->FittingSeconds(m_model.StoredSeconds(), failure.smallestBytes())) {
                text = tr("%1; it fits at %2 s").arg(text, Seconds(*fits));
            }
            return text;
        }
        return tr("%1; the size cannot be measured: %2").arg(planned, QString::fromStdString(failure.Text()));
    }
    const QString bytes = QLocale().formattedDataSize(static_cast<qint64>(estimate->bytes));
    // A GIF taken over unchanged has no planned size, rate or colours to report, so its bytes are
    // enough.
    if (estimate->storedAsIs) {
        return WithGesture(tr("Stores the GIF as it is, %1").arg(bytes), estimate->bytes);
    }
    QString stored = tr("%1, about %2")
                         .arg(line(estimate->seconds, estimate->width, estimate->height, estimate->frameRate,
                                   estimate->colours),
                              bytes);
    // Settings takes in the latest estimate, so the limit and the sound format read from it belong
    // to the figures shown here.
    const ImportSettings settings = Settings();
    if (settings.maxBytes) {
        if (estimate->lowered) {
            stored = tr("%1, made smaller to fit the gesture in %2")
                         .arg(stored, QLocale().formattedDataSize(static_cast<qint64>(*settings.maxBytes)));
        }
        // The user chose another format than the one the budget leads to, so the line says that
        // the sound was changed.
        if (SoundMadeHere() && settings.sound.format != m_model.Sound().format) {
            stored = tr("%1; the sound as chat to fit").arg(stored);
        }
    } else if (estimate->lowered && m_settings.maxAnimationBytes) {
        // The limit named here is the animation's own, from the settings the window was opened
        // with, and not one for the whole gesture.
        stored =
            tr("%1, made smaller to fit %2")
                .arg(stored, QLocale().formattedDataSize(static_cast<qint64>(*m_settings.maxAnimationBytes)));
    }
    return WithGesture(stored, estimate->bytes);
}

// Brings everything that depends on the model up to date; the handlers call it after they have
// stored a choice. It may run at any time after BuildWindow, with or without an estimator.
void ClipEditorDialog::Refresh() {
    ShowPosition();
    {
        // The fades are never longer than the sound kept; the formats say what each stores.
        const SoundChoices sound = m_model.Sound();
        // Lowering a maximum can lower the value too, and the signal would then lead through the
        // fade's handler back into Refresh.
        const QSignalBlocker fadeIn(m_pFadeIn);
        const QSignalBlocker fadeOut(m_pFadeOut);
        // With 2.5 s kept the fades may reach 2500 ms; with 30 s kept they stop at kMostFadeMs,
        // 10000.
        const int keptMs = static_cast<int>(std::lround(m_model.KeptSoundSeconds() / kMillisecond));
        // The maximum is set before the value, because setValue would cut the new value to the old
        // range.
        m_pFadeIn->setMaximum(std::clamp(keptMs, 0, kMostFadeMs));
        m_pFadeOut->setMaximum(std::clamp(keptMs, 0, kMostFadeMs));
        m_pFadeIn->setValue(static_cast<int>(std::lround(sound.fadeIn / kMillisecond)));
        m_pFadeOut->setValue(static_cast<int>(std::lround(sound.fadeOut / kMillisecond)));
        const auto bytes = [this](SoundFormat format) {
            return QLocale().formattedDataSize(static_cast<qint64>(m_model.SoundBytes(format)));
        };
        // The texts are rewritten in place, which leaves the chosen index as it is.
        m_pFormat->setItemText(0, tr("Chat: 22.05 kHz mono, %1").arg(bytes(SoundFormat::Chat)));
        // Four significant digits keep rates exact enough to recognise: 44100 Hz reads 44.1 and
        // 22050 Hz reads 22.05.
        m_pFormat->setItemText(1, tr("Full: %1 kHz %2, %3")
                                      .arg(QLocale().toString(m_model.SoundRate() / 1000.0, 'g', 4),
                                           m_model.SoundChannels() >= 2 ? tr("stereo") : tr("mono"),
                                           bytes(SoundFormat::Full)));
    }
    // The caption as the conversion draws it, at the stored size: the view lays it over the box.
    const auto [width, height] = m_model.StoredSize();
    m_pPicture->SetCaption(Caption().Paint(width, height));
    if (m_pEstimate != nullptr) {
        m_pEstimate->Request(Settings().AnimationOptions());
    }
    // Comes after the request, so that the line can already say that the size is being measured.
    m_pStored->setText(StoredText());
}

// Nothing is cached: each call builds the settings anew from those the window was opened with, the
// model, the budget box and the latest estimate. The result can therefore change when an estimate
// finishes, even though the user touched nothing.
ImportSettings ClipEditorDialog::Settings() const {
    ImportSettings settings = m_settings;
    settings.maxSide = m_model.MaxSide();
    // The edit carries the painter for the caption, so the conversion draws the same caption as
    // the picture view.
    settings.edit = m_model.Edit(Caption().Painter());
    settings.sound = m_model.Sound().Shape();
    settings.soundGiven = m_model.SoundChanged();
    if (const std::optional<PackageBudget> budget = Budget()) {
        // The animation gets what the button, the tag line and the least sound leave, its pixels
        // given up last; the sound keeps its format when the animation foreseen fits beside it.
        settings.maxBytes = budget->Bytes();
        settings.budgetOrder = media::BudgetOrder::PixelsLast;
        // No room, or room for 0 bytes, becomes a limit of 1 byte. The limit thus stays in force,
        // where an empty value would mean that there is none.
        settings.maxAnimationBytes = std::max<std::size_t>(budget->AnimationRoom().value_or(1), 1);
        settings.given.maxAnimationBytes = true;
        // The sound is marked as given as well, since its format now differs from what was chosen
        // even if the user never changed the sound.
        if (SoundToChat(*budget)) {
            settings.sound.format = SoundFormat::Chat;
            settings.soundGiven = true;
        }
    }
    return settings;
}

// The budget for the whole gesture, or none when the box does not exist yet or stands at 0.
std::optional<PackageBudget> ClipEditorDialog::Budget() const {
    if (m_pBudget == nullptr || m_pBudget->value() == 0) {
        return std::nullopt;
    }
    // While the gesture's other parts are unknown, a default GestureRest is used for them.
    const GestureRest rest = m_rest.value_or(GestureRest{});
    // The parts start with the gesture's own sound and no chat size; both are replaced below when
    // this window makes the sound.
    PackageBudget::Parts parts{rest.button, rest.tagLine, rest.sound, std::nullopt};
    if (SoundMadeHere()) {
        const SoundFormat chosen = m_model.Sound().format;
        parts.soundBytes = m_model.SoundBytes(chosen);
        // A smaller chat version is offered only when the chosen format is another one; a sound
        // that is chat already has nothing to fall back to.
        if (chosen != SoundFormat::Chat) {
            parts.chatSoundBytes = m_model.SoundBytes(SoundFormat::Chat);
        }
    }
    // Widened before the multiplication: the largest value, 4194304 KiB, is 4294967296 bytes,
    // which does not fit in an int.
    return PackageBudget(static_cast<std::size_t>(m_pBudget->value()) * kKiB, parts);
}

// Decides whether the budget turns the sound into chat. With a usable estimate its bytes are
// raised by a tenth first, so 500000 bytes count as 550000, and the budget judges by that figure.
// Without an estimator, or with no estimate or a failed one, the room alone decides.
bool ClipEditorDialog::SoundToChat(const PackageBudget& budget) const {
    if (!SoundMadeHere() || m_pEstimate == nullptr || !m_pEstimate->Latest() || !*m_pEstimate->Latest()) {
        return SoundMadeHere() && !budget.AnimationRoom(); // nothing known yet: room only as chat
    }
    // The estimate is within a tenth of what is stored: the sound keeps its format only when the
    // animation fits beside it with that to spare.
    const auto foreseen = static_cast<std::size_t>(double((*m_pEstimate->Latest())->bytes) * 1.1);
    return budget.SoundToChat(foreseen);
}

// Tells which sound the gesture's size is counted with: the one converted here, or the one the
// gesture already has. A sound alone is converted whatever the check box says.
bool ClipEditorDialog::SoundMadeHere() const {
    return SoundOnly() || ConvertSound();
}

// The text comes from the field and the place from the model, so the field has to be filled before
// a caption is painted.
CaptionPainter ClipEditorDialog::Caption() const {
    return CaptionPainter(m_pCaption->text(), m_model.CaptionAtTop() ? CaptionPainter::Place::Top
                                                                     : CaptionPainter::Place::Bottom);
}

bool ClipEditorDialog::ConvertSound() const {
    return m_pSound->isChecked() && m_preview->Info().sound;
}

// Starts playing from the beginning of the edit, or stops. When the sound cannot be cut the
// pictures play without it.
void ClipEditorDialog::TogglePlay() {
    if (IsPlaying()) {
        StopPlaying();
        return;
    }
    if (m_preview->Info().sound) {
        const auto [span, shape] = PlayedSound();
        if (auto wav = m_preview->SoundWav(span)) {
            PlaySound(std::move(*wav), shape);
        }
    }
    // Started after the sound has been cut, shaped and handed to the player, so that the time this
    // takes does not count as played and the pictures do not run ahead.
    m_playClock.start();
    m_playTimer.start();
    m_pPlay->setText(tr("S&top"));
}

// Returns where to cut the sound and how to shape it afterwards. The cut is made in one place
// only: by the span for a clip, by the shape's start and end for a sound alone, whose span keeps
// its default.
std::pair<media::SoundSpan, media::SoundShape> ClipEditorDialog::PlayedSound() const {
    // Played as it is stored: cut, then shaped as the conversion shapes it. A sound alone is cut
    // by its shape, as its conversion cuts it.
    media::SoundShape shape = m_model.Sound().Shape();
    media::SoundSpan span;
    if (!SoundOnly()) {
        span = SoundSpan();
        if (!m_model.Sound().separate) {
            // Played from the preview's span, which is never open-ended.
            span = {m_model.In(),      m_model.Out(),       m_model.Speed(),
                    m_model.Reverse(), m_model.Boomerang(), 1 / m_model.StoredRate(),
                    shape.keepPitch};
        }
        // The span has already cut the sound, so the shape's own start and end are removed;
        // otherwise the cut sound would be cut a second time.
        shape.start.reset();
        shape.end.reset();
    }
    return {span, shape};
}

// Keeps the shaper for playing and starts the first measurement. That thread is started at most
// once: assigning to a std::thread that is still joinable would terminate the program.
void ClipEditorDialog::SetSoundShaper(SoundShaper shaper) {
    m_shaper = std::move(shaper);
    if (!m_shaper || !m_preview->Info().sound || m_loudness.joinable()) {
        return;
    }
    // The kept sound's loudness, measured off the window's thread as the editor opens; playing
    // measures it again for the span then kept.
    m_loudness = std::thread([this, played = PlayedSound()] {
        // The span and shape were captured on the window's thread when this one was started, so
        // the worker does not read the model while the user goes on changing it.
        auto wav = m_preview->SoundWav(played.first);
        // The flag is tested between cutting and shaping, so that a closing window waits for one
        // of the two steps and not for both.
        if (!wav || m_bStop.load()) {
            return;
        }
        // Only the loudness is used here and the shaped sound is dropped; PlaySound is where the
        // shaped sound is heard.
        if (auto shaped = m_shaper(*wav, {}, played.second)) {
            QMetaObject::invokeMethod(
                this, [this, lufs = shaped->before.loudness] { SetMeasuredLoudness(lufs); },
                Qt::QueuedConnection);
        }
    });
}

// Plays the cut sound after shaping it. With no shaper, or when shaping fails, the sound is played
// as it was cut and the loudness shown stays as it was.
void ClipEditorDialog::PlaySound(std::vector<std::uint8_t> wav, const media::SoundShape& shape) {
    if (m_shaper) {
        if (auto shaped = m_shaper(wav, {}, shape)) {
            SetMeasuredLoudness(shaped->before.loudness);
            wav = std::move(shaped->wav);
        }
    }
    SoundPlayer::Instance().Start(wav);
}

// May be called when nothing is playing, as done does. The player is one shared instance, so its
// sound has to be stopped here and does not end with the window.
void ClipEditorDialog::StopPlaying() {
    m_playTimer.stop();
    SoundPlayer::Instance().Stop();
    m_pPlay->setText(tr("&Play"));
}

// Works out the position from the time elapsed and not from the number of ticks, so late or lost
// ticks add no drift. Playing stops at the end of the edit and does not start over.
void ClipEditorDialog::OnPlayTick() {
    const double played = static_cast<double>(m_playClock.nsecsElapsed()) / 1e9;
    if (SoundOnly()) {
        if (played >= m_model.KeptSoundSeconds()) {
            StopPlaying();
            return;
        }
        // Played time counts from the start of the kept sound: with a start at 2 s, half a second
        // of playing puts the position at 2.5 s.
        m_model.SetSoundPosition(m_model.SoundIn() + played);
        ShowPosition();
        return;
    }
    if (played >= m_model.StoredSeconds()) {
        StopPlaying();
        return;
    }
    // Played time runs along the stored animation, so the model translates it into a time in the
    // clip before it becomes the position.
    m_model.SetPosition(m_model.SourceTimeAt(played));
    ShowPosition();
}

// Keeps the cropped picture as the button's; a later call replaces it, and when no picture can be
// read the earlier choice stays.
void ClipEditorDialog::UseThisPicture() {
    // The crop box's part of the picture on screen, at the preview's full size.
    auto picture = m_preview->PictureAt(m_model.Position(), std::max(m_model.Width(), m_model.Height()));
    if (!picture) {
        return;
    }
    // The box is in pixels of the full-size clip, which is why the picture was asked for at the
    // clip's longer side and not at kPreviewSide.
    const media::CropBox& box = m_model.Crop();
    m_buttonPicture = ImageOf(picture->picture).copy(box.x, box.y, box.width, box.height);
}

// Space plays or stops unless a text field has the focus, where it has to type a blank. The other
// keys go on to QDialog, which handles Escape and Enter.
void ClipEditorDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !qobject_cast<QLineEdit*>(focusWidget())) {
        TogglePlay();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog's accept and reject both end here, so the timer and the sound stop however the window is
// closed.
void ClipEditorDialog::done(int result) {
    StopPlaying();
    QDialog::done(result);
}

} // namespace korvel
