#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "editor/CaptionPainter.h"
#include "editor/ClipEditorModel.h"
#include "editor/EstimateWorker.h"
#include "editor/ImportSettings.h"
#include "editor/PackageBudget.h"
#include "media/ClipPreview.h"
#include "media/SoundShaper.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace korvel {

class ClipPictureView;
class ClipTimeline;
class SoundTimeline;

/// The window in front of a clip's conversion: it plays the clip with its sound, shows a
/// filmstrip and the waveform under the picture, and sets the span kept, the crop box, the
/// stored size, the speed and direction and a caption; a line says what will be stored. OK
/// hands the edit to the conversion; Cancel converts nothing. Untouched, OK converts as a pick
/// without the editor does. The sound's controls say whether the sound follows the pictures or
/// has a span of its own, how it is evened out, faded and stored.
///
/// Opened on a sound alone (a preview of kind Wav, without pictures), it shows only the sound:
/// its waveform with the span's handles, Play and the sound's controls.
class ClipEditorDialog : public QDialog {
    Q_OBJECT
public:
    /// Edits the clip @p preview shows, named @p name, for @p settings (its stored size and length
    /// the defaults). @p soundWanted ticks the box that converts the clip's sound too.
    ClipEditorDialog(std::unique_ptr<media::ClipPreview> preview, const QString& name,
                     const ImportSettings& settings, bool soundWanted, QWidget* parent = nullptr);
    ~ClipEditorDialog() override;

    ClipEditorModel& Model() { return m_model; }
    /// Opens on the choices @p chosen instead of the defaults (the clip edited before, again).
    void Restore(const ClipEditorModel::Choices& chosen);
    /// The settings the conversion takes: the stored size and the edit, the caption included.
    ImportSettings Settings() const;
    /// Whether the clip's sound is to be converted with the same edit.
    bool ConvertSound() const;
    /// Whether the window edits a sound alone.
    bool SoundOnly() const { return m_model.SoundOnly(); }
    /// The sound's source is at @p rate with @p channels (what the Full format keeps).
    void SetSoundSource(int rate, int channels);
    /// What the sound's conversion takes of the span, offset and speed.
    media::SoundSpan SoundSpan() const;
    /// Shows the sound's measured loudness, in LUFS, beside the waveform; none shows nothing.
    void SetMeasuredLoudness(std::optional<double> lufs);
    /// The text shown for the measured loudness ("-23.4 LUFS"; empty until it is set).
    QString LoudnessText() const;
    /// The picture "Use This Picture as the Button" took, when it was pressed.
    const std::optional<QImage>& ButtonPicture() const { return m_buttonPicture; }
    /// Shapes a sound as its conversion does (the media module's shapeSound).
    using SoundShaper = std::function<media::MediaResult<media::ShapedSound>(
        std::span<const std::uint8_t> wav, const media::SoundSpan& pictures, const media::SoundShape& shape)>;
    /// What plays is shaped with @p shaper, and the kept sound's loudness is measured and shown;
    /// until it is set the sound plays as it is cut.
    void SetSoundShaper(SoundShaper shaper);
    /// Measures what will be stored with @p estimator, on a worker, whenever the settings change;
    /// until it is set the line gives no size.
    void SetEstimator(EstimateWorker::Estimator estimator);
    /// What the gesture holds besides what the window makes, in bytes.
    struct GestureRest {
        std::size_t button = 0;
        std::size_t tagLine = 0;
        std::size_t animation = 0; ///< kept when the window edits a sound alone
        std::size_t sound = 0;     ///< kept when the clip's sound is not converted
    };
    /// Once set, the stored line also says what the whole package will take with @p rest.
    void SetGestureRest(const GestureRest& rest);
    /// The line that says what will be stored: the estimate for the settings once it is made,
    /// and the whole package's bytes with it once the gesture's other parts are set.
    QString StoredText() const;
    /// Whether the estimate for the settings is still being made.
    bool Estimating() const { return m_pEstimate != nullptr && m_pEstimate->Busy(); }
    bool IsPlaying() const { return m_playTimer.isActive(); }

    /// Plays the edit from its start, with its sound; stops it when it plays.
    void TogglePlay();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildWindow(const QString& name);
    /// The sound's controls, in a box of their own.
    QGroupBox* BuildSoundControls();
    /// Shows the sound's choices in its controls, without their signals.
    void ShowSoundChoices();
    void StartFilmstripAndWaveform();
    /// Shows the picture at the model's position.
    void ShowPosition();
    /// Everything that depends on the settings: the numbers, the caption, the stored line.
    void Refresh();
    void OnPlayTick();
    void StopPlaying();
    // The span the played sound is cut to, and the shape it is then given.
    std::pair<media::SoundSpan, media::SoundShape> PlayedSound() const;
    // Plays @p wav shaped as @p shape says (already cut), and shows its loudness.
    void PlaySound(std::vector<std::uint8_t> wav, const media::SoundShape& shape);
    void UseThisPicture();
    /// The caption as typed, placed as chosen: one painter for the preview and the conversion.
    CaptionPainter Caption() const;
    /// @p line, then the whole package's bytes with an animation of @p animationBytes when the
    /// gesture's other parts are set.
    QString WithGesture(const QString& line, std::size_t animationBytes) const;
    // The whole gesture's budget, when one is set, shared with the gesture's other parts.
    std::optional<PackageBudget> Budget() const;
    // Whether the sound gives up its format for @p budget, by the animation's latest estimate.
    bool SoundToChat(const PackageBudget& budget) const;
    // Whether this window makes the gesture's sound (a sound alone, or the clip's converted too).
    bool SoundMadeHere() const;

    std::unique_ptr<media::ClipPreview> m_preview;
    ImportSettings m_settings;
    ClipEditorModel m_model;
    std::optional<GestureRest> m_rest;
    ClipPictureView* m_pPicture = nullptr;
    ClipTimeline* m_pTimeline = nullptr;
    QLabel* m_pNumbers = nullptr;
    QLabel* m_pStored = nullptr;
    QPushButton* m_pPlay = nullptr;
    QComboBox* m_pCrop = nullptr;
    QSpinBox* m_pMaxSide = nullptr;
    QDoubleSpinBox* m_pSpeed = nullptr;
    QCheckBox* m_pReverse = nullptr;
    QCheckBox* m_pBoomerang = nullptr;
    QLineEdit* m_pCaption = nullptr;
    QComboBox* m_pCaptionAt = nullptr;
    QCheckBox* m_pSound = nullptr;
    SoundTimeline* m_pSoundTimeline = nullptr;
    QLabel* m_pLoudness = nullptr;
    QCheckBox* m_pSeparate = nullptr;
    QLabel* m_pOffsetLabel = nullptr;
    QDoubleSpinBox* m_pOffset = nullptr;
    QLabel* m_pPitchLabel = nullptr;
    QRadioButton* m_pKeepPitch = nullptr;
    QRadioButton* m_pChipmunk = nullptr;
    QCheckBox* m_pEvenLoudness = nullptr;
    QDoubleSpinBox* m_pTarget = nullptr;
    QSpinBox* m_pFadeIn = nullptr;
    QSpinBox* m_pFadeOut = nullptr;
    QComboBox* m_pFormat = nullptr;
    QSpinBox* m_pBudget = nullptr;
    EstimateWorker* m_pEstimate = nullptr;
    SoundShaper m_shaper;
    std::optional<QImage> m_buttonPicture;
    QTimer m_playTimer;
    QElapsedTimer m_playClock;
    std::atomic<bool> m_bStop{false};
    std::thread m_filmstrip;
    std::thread m_waveform;
    std::thread m_loudness;
};

} // namespace korvel
