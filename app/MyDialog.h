#pragma once

#include <cstdint>
#include <vector>

#include <QFileDialog>
#include <QString>

#include "picture/PictureButton.h"

class QLineEdit;

namespace korvel {

/// The Open command's dialog: the file dialog with a strip below its own controls that shows
/// the selected gesture package's button image and tag line, "<Invalid Gesture>" for a file that
/// is not a package, and stays as it was for a folder or a file that cannot be read.
class CMyDialog : public QFileDialog {
    Q_OBJECT
public:
    CMyDialog(QWidget* parent, const QString& filter, const QString& defaultSuffix);
    ~CMyDialog() override;

    /// The chosen package, once the dialog has been accepted.
    std::filesystem::path GetPathName() const;
    /// Updates the strip for the file now selected.
    void OnFileNameChange(const QString& path);

    CPictureButton* PreviewButton() const { return m_pPreview; }
    QLineEdit* TagLineField() const { return m_pTagLine; }
    QWidget* Strip() const { return m_pStrip; }

private:
    void ShowPreview(const std::filesystem::path& path);
    void ShowTagLine(const QString& text);

    QWidget* m_pStrip = nullptr;
    CPictureButton* m_pPreview = nullptr;
    QLineEdit* m_pTagLine = nullptr;
};

} // namespace korvel
