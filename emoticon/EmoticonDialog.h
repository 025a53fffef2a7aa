#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "emoticon/EmoticonAssembler.h"
#include "picture/PictureButton.h"

class QLineEdit;
class QPushButton;

namespace korvel {

/// The Emoticon Creator: an emote text and a picture, captured as a 16 x 16 BMP the way the
/// gesture editor captures its button, compiled into an emoticon package (.zrk).
class CEmoticonDialog : public QDialog {
    Q_OBJECT
public:
    explicit CEmoticonDialog(QWidget* parent = nullptr);
    ~CEmoticonDialog() override;

    CPictureButton m_btnImage;
    QString m_strEmoteText;
    std::vector<std::uint8_t> m_pImage; ///< the latest capture; empty until the first

    void UpdateData(bool saveAndValidate);
    /// Load Image: the button becomes a 16 x 16 picture of the chosen file, captured a moment later.
    void OnLoadImage();
    /// Takes @p path as the picture (the steps after the file dialog). False after a message when
    /// the file cannot be read.
    bool LoadImageFile(const std::filesystem::path& path);
    /// The capture timer has run out: the button is captured as the emoticon's image.
    void CaptureImage();
    bool IsCapturePending() const { return m_captureTimer.isActive(); }
    /// Compile: checks the text and the image, asks for a .zrk file and writes the package; the
    /// Creator closes once it is written and stays open with its text and image otherwise.
    void OnCompile();

    QLineEdit* TextEdit() const { return m_pText; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_pText = nullptr;
    QPushButton* m_pCompile = nullptr;
    QPushButton* m_pCancel = nullptr;
    QTimer m_captureTimer;
    EmoticonAssembler m_assembler; ///< takes the picked picture onto m_btnImage
};

} // namespace korvel
