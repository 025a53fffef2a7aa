#include "emoticon/EmoticonDialog.h"

#include <string>

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "emoticon/EmoticonCheck.h"
#include "emoticon/EmoticonPackage.h"
#include "package/PackageLimitSettings.h"
#include "package/PackageTextSettings.h"
#include "picture/PictureFormats.h"
#include "platform/FileName.h"
#include "platform/TranslatedText.h"
#include "platform/UserPrompts.h"
#include "platform/WaitCursor.h"
#include "resources/CommandIds.h"
#include "resources/DialogTemplates.h"
#include "resources/StringTable.h"
#include "widgets/DialogBuilder.h"
#include "widgets/PackageTextValidator.h"
#include "widgets/TextFit.h"

namespace korvel {

namespace {

constexpr int kCaptureDelayMs = 100;
// The file dialog filters: the picture to load (any the capture decodes, or any file), the
// package to write.
QString ImageFilter() {
    return UserPrompts::FilterEntry(CEmoticonDialog::tr("Image File"), PictureFormats::Suffixes()) +
           UserPrompts::AllFilesEntry() + QLatin1Char('|');
}
QString EmoticonFilter() {
    return CEmoticonDialog::tr("Zandro Emoticon (*.zrk)|*.zrk||");
}

QString AppTitle() {
    return StringTable::Load(AFX_IDS_APP_TITLE);
}

} // namespace

CEmoticonDialog::CEmoticonDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_btnImage(this),
      m_assembler(m_btnImage, ButtonCapture::Route::ThroughTemporaryFile) {
    // An ordinary push button with its caption until a picture is loaded.
    m_btnImage.SetOwnerDraw(false);
    DialogBuilder form(this, DialogTemplates::EmoticonCreator());
    form.FixSize().Use(IDC_EMOTE_IMAGE, &m_btnImage).Build();
    m_pText = form.Control<QLineEdit>(IDC_EMOTE_TEXT);
    m_pText->setMaxLength(static_cast<int>(EmoticonPackage::kMaxTextBytes));
    m_pText->setValidator(
        new PackageTextValidator(PackageTextCodec(), EmoticonPackage::kMaxTextBytes, m_pText));
    m_pCompile = form.Control<QPushButton>(IDC_COMPILE);
    m_pCancel = form.Control<QPushButton>(IDC_EMOTE_CANCEL);
    // The image button is captured as the emoticon's picture: its size stays the template's.
    TextFit::KeepSize(&m_btnImage);
    form.FitTexts();
    // No default push button: Enter in the text box closes the Creator without compiling.
    for (QPushButton* button : {static_cast<QPushButton*>(&m_btnImage), m_pCompile, m_pCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(&m_btnImage, m_pText);
    setTabOrder(m_pText, m_pCompile);
    setTabOrder(m_pCompile, m_pCancel);
    m_pText->setFocus();
    m_captureTimer.setSingleShot(true);
    m_captureTimer.setInterval(kCaptureDelayMs);
    connect(&m_captureTimer, &QTimer::timeout, this, &CEmoticonDialog::CaptureImage);
    connect(&m_btnImage, &QPushButton::clicked, this, &CEmoticonDialog::OnLoadImage);
    connect(m_pCompile, &QPushButton::clicked, this, &CEmoticonDialog::OnCompile);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CEmoticonDialog::~CEmoticonDialog() = default;

// True copies the box into m_strEmoteText, false copies the member into the box. OnCompile calls
// it first, because the member does not follow the typing.
void CEmoticonDialog::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strEmoteText = m_pText->text();
    } else {
        // Filling the box from code must not look like typing to whoever listens to its signals.
        const QSignalBlocker blocker(m_pText);
        m_pText->setText(m_strEmoteText);
    }
}

void CEmoticonDialog::OnLoadImage() {
    const std::filesystem::path path = UserPrompts::Current().GetOpenFileName(this, ImageFilter(), QString());
    if (!path.empty()) {
        LoadImageFile(path);
    }
}

bool CEmoticonDialog::LoadImageFile(const std::filesystem::path& path) {
    const WaitCursor wait;
    // From now on the button shows the picture, at the size of the captured image.
    const PickedFile picked = m_assembler.TakePicture(path);
    if (!picked) {
        UserPrompts::Current().ShowMessage(UserPrompts::Icon::Warning, AppTitle(),
                                           QString::fromStdString(picked.status.failure().message),
                                           QString::fromStdString(picked.status.failure().reason));
        return false;
    }
    m_captureTimer.start();
    return true;
}

void CEmoticonDialog::CaptureImage() {
    // Makes a direct call take the place of the pending one, so the button is not captured twice.
    m_captureTimer.stop();
    std::vector<std::uint8_t> bmp = m_assembler.CaptureImage();
    if (bmp.empty()) {
        return; // the previous image, or none, stays
    }
    m_pImage = std::move(bmp);
    // Shows the stored bytes in place of the picked picture. It must use m_pImage, since bmp has
    // been moved from.
    m_assembler.ShowOnButton(m_pImage);
}

void CEmoticonDialog::OnCompile() {
    UpdateData(true);
    UserPrompts& prompts = UserPrompts::Current();
    if (const auto message = EmoticonCheckMessage({m_strEmoteText.isEmpty(), m_pImage.empty()})) {
        prompts.ShowMessage(UserPrompts::Icon::Warning, AppTitle(), TranslatedText(*message));
        return;
    }
    const std::filesystem::path path =
        prompts.GetSaveFileName(this, QString(), EmoticonFilter(), QStringLiteral("zrk"));
    if (path.empty()) {
        return;
    }
    // The box admits only what the package encoding holds, within 255 bytes.
    const auto text = PackageTextCodec().Encode(m_strEmoteText.toStdString());
    const IoStatus written =
        text ? WriteEmoticonPackageFile(path, EmoticonPackage{*text, m_pImage}, {},
                                        PackageLimitsFromSettings())
             : IoFailure("the emote text has characters the package text encoding cannot hold");
    if (!written) {
        prompts.ShowMessage(UserPrompts::Icon::Error, AppTitle(),
                            tr("The emoticon could not be saved to %1.").arg(FileNameFromPath(path)),
                            QString::fromStdString(written.failure().reason()));
        return;
    }
    accept();
}

void CEmoticonDialog::keyPressEvent(QKeyEvent* event) {
    // Enter closes the Creator (the standard OK of a dialog without a default button): nothing
    // is written. Escape cancels as in any dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The dialog's result is Accepted here too, as after a successful compile, so it does not
        // tell a caller whether a package was written.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvel
