#include "app/MyDialog.h"

#include <new>

#include <QGridLayout>
#include <QLineEdit>
#include <QResizeEvent>

#include "gesture/GesturePackageFile.h"
#include "package/PackageLimitSettings.h"
#include "package/PackageTextSettings.h"
#include "platform/FileName.h"
#include "platform/UserPrompts.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/DialogBuilder.h"

namespace korvel {

namespace {

constexpr int kPreviewButtonId = 1047;
constexpr int kTagLineId = 1046;

// The strip keeps its text field as wide as itself less 80 pixels, 20 pixels high.
class PreviewStrip : public QWidget {
public:
    explicit PreviewStrip(QWidget* parent) : QWidget(parent) {}
    QLineEdit* field = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (field) {
            field->resize(event->size().width() - 80, 20);
        }
    }
};

} // namespace

CMyDialog::CMyDialog(QWidget* parent, const QString& filter, const QString& defaultSuffix)
    : QFileDialog(parent, QString(), QString(), UserPrompts::QtFilter(filter)) {
    // Qt's own dialog, so that the strip can stand below its controls.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setDefaultSuffix(defaultSuffix);

    const DialogTemplate& strip = DialogTemplates::GestureOpenStrip();
    auto* widget = new PreviewStrip(this);
    widget->setMinimumHeight(DialogUnits::Y(strip.height));
    m_pStrip = widget;
    DialogBuilder controls(widget, strip);
    controls.Build();
    m_pPreview = controls.Control<CPictureButton>(kPreviewButtonId);
    m_pTagLine = controls.Control<QLineEdit>(kTagLineId);
    m_pTagLine->setReadOnly(true);
    widget->field = m_pTagLine;
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(widget, grid->rowCount(), 0, 1, grid->columnCount());
    }
    connect(this, &QFileDialog::currentChanged, this, &CMyDialog::OnFileNameChange);
}

CMyDialog::~CMyDialog() = default;

std::filesystem::path CMyDialog::GetPathName() const {
    // Qt spells a name that is not UTF-8 lossily: the file's own bytes are found again.
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::filesystem::path() : PathFromQt(files.first());
}

// Reads only the button image and the tag line, from regular files only, and never allocates
// beyond what the file holds; never shows a message. Without the memory for it there is no
// preview, and the dialog goes on.
void CMyDialog::OnFileNameChange(const QString& path) {
    try {
        ShowPreview(PathFromQt(path));
    } catch (const std::bad_alloc&) {
        // The strip stays as it was.
    }
}

void CMyDialog::ShowTagLine(const QString& text) {
    m_pTagLine->setText(text);
    // From its start: the field scrolls to its cursor, which the new text put at its end.
    m_pTagLine->setCursorPosition(0);
}

void CMyDialog::ShowPreview(const std::filesystem::path& path) {
    const PackageFileReadResult read = PreviewGesturePackageFile(path, PackageLimitsFromSettings());
    if (!read && read.failure().unreadable()) {
        return; // nothing selected, a folder, a file that cannot be read: the strip stays
    }
    if (!read) {
        ShowTagLine(tr("<Invalid Gesture>"));
        return;
    }
    const GesturePackage& package = read->package;
    const std::string text = PackageTextCodec().Decode(package.tagLine);
    ShowTagLine(QString::fromUtf8(text.data(), qsizetype(text.size())));
    m_pPreview->SetPicture(
        MakeMemoryStream(package.button.data(), static_cast<std::uint32_t>(package.button.size())));
    m_pPreview->update();
}

} // namespace korvel
