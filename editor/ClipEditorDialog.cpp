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
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/CaptionPainter.h"
#include "editor/ClipPictureView.h"
#include "editor/ClipTimeline.h"
#include "gesture/GestureFileType.h"
#include "media/SoundShape.h"
#include "platform/SoundPlayer.h"

namespace korvel {

namespace {

// The preview's pictures at most this on their longer side; the filmstrip's and the waveform's
// resolution.
constexpr int kPreviewSide = 480;
constexpr int kFilmstripPictures = 12;
constexpr int kFilmstripSide = 96;
constexpr int kWaveformColumns = 600;
constexpr int kPlayTickMs = 10;

QImage ImageOf(const media::RgbaImage& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(image.scanLine(y), picture.at(0, y), picture.stride());
    }
    return image;
}

QString Seconds(double seconds) {
    return QLocale().toString(seconds, 'f', 2);
}

} // namespace

ClipEditorDialog::ClipEditorDialog(std::unique_ptr<media::ClipPreview> preview, const QString& name,
                                   const ImportSettings& settings, bool soundWanted, QWidget* parent)
    : QDialog(parent), m_preview(std::move(preview)), m_settings(settings),
      m_model(m_preview->Info().seconds, m_preview->Info().frameRate, m_preview->Info().width,
              m_preview->Info().height, settings.maxSeconds, settings.maxSide) {
    BuildWindow(name);
    m_pSound->setChecked(soundWanted && m_preview->Info().sound);
    m_playTimer.setInterval(kPlayTickMs);
    connect(&m_playTimer, &QTimer::timeout, this, &ClipEditorDialog::OnPlayTick);
    ShowPosition();
    Refresh();
    StartFilmstripAndWaveform();
}

ClipEditorDialog::~ClipEditorDialog() {
    m_bStop.store(true);
    if (m_filmstrip.joinable()) {
        m_filmstrip.join();
    }
    if (m_waveform.joinable()) {
        m_waveform.join();
    }
}

void ClipEditorDialog::BuildWindow(const QString& name) {
    setWindowTitle(tr("Edit %1").arg(name));
    auto* layout = new QVBoxLayout(this);
    m_pPicture = new ClipPictureView(m_model, this);
    layout->addWidget(m_pPicture, 1);
    m_pTimeline = new ClipTimeline(m_model, this);
    layout->addWidget(m_pTimeline);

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
    layout->addLayout(playRow);
    // How the span is set, where a new user looks for it.
    auto* hint =
        new QLabel(tr("I and O set the start and end at the playing position; Left and Right step one "
                      "picture, Shift+Left and Shift+Right one second; Space plays."),
                   this);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint);

    auto* grid = new QGridLayout;
    m_pCrop = new QComboBox(this);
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
    m_pCaptionAt->addItems({tr("At the bottom"), tr("At the top")});
    m_pCaptionAt->setAccessibleName(tr("Caption place"));
    grid->addWidget(m_pCaptionAt, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    auto* actions = new QHBoxLayout;
    m_pSound = new QCheckBox(tr("Also convert the clip's s&ound"), this);
    m_pSound->setEnabled(m_preview->Info().sound);
    actions->addWidget(m_pSound);
    actions->addStretch();
    auto* useButton = new QPushButton(tr("&Use This Picture as the Button"), this);
    actions->addWidget(useButton);
    layout->addLayout(actions);

    m_pStored = new QLabel(this);
    m_pStored->setWordWrap(true);
    layout->addWidget(m_pStored);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    connect(m_pPlay, &QPushButton::clicked, this, &ClipEditorDialog::TogglePlay);
    connect(useButton, &QPushButton::clicked, this, &ClipEditorDialog::UseThisPicture);
    connect(m_pTimeline, &ClipTimeline::PositionChanged, this, &ClipEditorDialog::ShowPosition);
    connect(m_pTimeline, &ClipTimeline::SpanChanged, this, [this] {
        ShowPosition();
        Refresh();
    });
    connect(m_pPicture, &ClipPictureView::CropChanged, this, &ClipEditorDialog::Refresh);
    connect(m_pCrop, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.SetPreset(static_cast<CropPreset>(index));
        m_pPicture->update();
        Refresh();
    });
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
    connect(m_pCaption, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.SetCaption(text.toStdString());
        Refresh();
    });
    connect(m_pCaptionAt, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.SetCaptionAtTop(index == 1);
        Refresh();
    });
    m_pTimeline->setFocus();
}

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
    m_pPicture->update();
    Refresh();
}

void ClipEditorDialog::StartFilmstripAndWaveform() {
    const media::ClipPreview* preview = m_preview.get();
    m_filmstrip = std::thread([this, preview] {
        preview->Filmstrip(kFilmstripPictures, kFilmstripSide,
                           [this](int index, double, media::RgbaImage picture) {
                               if (m_bStop.load()) {
                                   return false;
                               }
                               QMetaObject::invokeMethod(
                                   this,
                                   [this, index, image = ImageOf(picture)] {
                                       m_pTimeline->SetFilmstripPicture(index, kFilmstripPictures, image);
                                   },
                                   Qt::QueuedConnection);
                               return true;
                           });
    });
    if (m_preview->Info().sound) {
        m_waveform = std::thread([this, preview] {
            auto peaks = preview->Waveform(kWaveformColumns, &m_bStop);
            if (peaks) {
                QMetaObject::invokeMethod(
                    this,
                    [this, got = std::move(*peaks)]() mutable { m_pTimeline->SetWaveform(std::move(got)); },
                    Qt::QueuedConnection);
            }
        });
    } else {
        m_pTimeline->SetNoSound();
    }
}

void ClipEditorDialog::ShowPosition() {
    auto picture = m_preview->PictureAt(m_model.Position(), kPreviewSide);
    if (picture) {
        m_pPicture->SetPicture(ImageOf(picture->picture));
    }
    m_pTimeline->update();
    m_pNumbers->setText(tr("At %1 s    Span %2 to %3 s, %4 s of %5 s")
                            .arg(Seconds(m_model.Position()), Seconds(m_model.In()), Seconds(m_model.Out()),
                                 Seconds(m_model.SpanSeconds()), Seconds(m_model.ClipSeconds())));
}

void ClipEditorDialog::SetEstimator(EstimateWorker::Estimator estimator) {
    delete m_pEstimate;
    m_pEstimate = new EstimateWorker(std::move(estimator), this);
    connect(m_pEstimate, &EstimateWorker::Finished, this, [this] { m_pStored->setText(StoredText()); });
    Refresh();
}

QString ClipEditorDialog::StoredText() const {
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
    if (m_pEstimate->Busy() || !m_pEstimate->Latest()) {
        return tr("%1, measuring the size\u2026").arg(planned);
    }
    const EstimateWorker::Estimate& estimate = *m_pEstimate->Latest();
    if (!estimate) {
        return tr("%1; the size cannot be measured: %2")
            .arg(planned, QString::fromStdString(estimate.failure().Text()));
    }
    const QString bytes = QLocale().formattedDataSize(static_cast<qint64>(estimate->bytes));
    if (estimate->storedAsIs) {
        return tr("Stores the GIF as it is, %1").arg(bytes);
    }
    QString stored = tr("%1, about %2")
                         .arg(line(estimate->seconds, estimate->width, estimate->height, estimate->frameRate,
                                   estimate->colours),
                              bytes);
    if (estimate->lowered && m_settings.maxAnimationBytes) {
        return tr("%1, made smaller to fit %2")
            .arg(stored, QLocale().formattedDataSize(static_cast<qint64>(*m_settings.maxAnimationBytes)));
    }
    return stored;
}

void ClipEditorDialog::Refresh() {
    ShowPosition();
    // The caption as the conversion draws it, at the stored size: the view lays it over the box.
    const auto [width, height] = m_model.StoredSize();
    m_pPicture->SetCaption(Caption().Paint(width, height));
    if (m_pEstimate != nullptr) {
        m_pEstimate->Request(Settings().AnimationOptions());
    }
    m_pStored->setText(StoredText());
}

ImportSettings ClipEditorDialog::Settings() const {
    ImportSettings settings = m_settings;
    settings.maxSide = m_model.MaxSide();
    settings.edit = m_model.Edit(Caption().Painter());
    return settings;
}

CaptionPainter ClipEditorDialog::Caption() const {
    return CaptionPainter(m_pCaption->text(), m_model.CaptionAtTop() ? CaptionPainter::Place::Top
                                                                     : CaptionPainter::Place::Bottom);
}

bool ClipEditorDialog::ConvertSound() const {
    return m_pSound->isChecked() && m_preview->Info().sound;
}

void ClipEditorDialog::TogglePlay() {
    if (IsPlaying()) {
        StopPlaying();
        return;
    }
    if (m_preview->Info().sound) {
        // Played as it is stored: a speed keeps the pitch as a converted sound's does.
        const media::SoundSpan span{m_model.In(),
                                    m_model.Out(),
                                    m_model.Speed(),
                                    m_model.Reverse(),
                                    m_model.Boomerang(),
                                    1 / m_model.StoredRate(),
                                    media::SoundShape{}.keepPitch};
        if (auto wav = m_preview->SoundWav(span)) {
            SoundPlayer::Instance().Start(*wav);
        }
    }
    m_playClock.start();
    m_playTimer.start();
    m_pPlay->setText(tr("S&top"));
}

void ClipEditorDialog::StopPlaying() {
    m_playTimer.stop();
    SoundPlayer::Instance().Stop();
    m_pPlay->setText(tr("&Play"));
}

void ClipEditorDialog::OnPlayTick() {
    const double played = static_cast<double>(m_playClock.nsecsElapsed()) / 1e9;
    if (played >= m_model.StoredSeconds()) {
        StopPlaying();
        return;
    }
    m_model.SetPosition(m_model.SourceTimeAt(played));
    ShowPosition();
}

void ClipEditorDialog::UseThisPicture() {
    // The crop box's part of the picture on screen, at the preview's full size.
    auto picture = m_preview->PictureAt(m_model.Position(), std::max(m_model.Width(), m_model.Height()));
    if (!picture) {
        return;
    }
    const media::CropBox& box = m_model.Crop();
    m_buttonPicture = ImageOf(picture->picture).copy(box.x, box.y, box.width, box.height);
}

void ClipEditorDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !qobject_cast<QLineEdit*>(focusWidget())) {
        TogglePlay();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ClipEditorDialog::done(int result) {
    StopPlaying();
    QDialog::done(result);
}

} // namespace korvel
