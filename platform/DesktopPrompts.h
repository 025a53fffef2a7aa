/*
 * Asks and tells the user things through modal Qt dialogs, so each call returns only once its
 * dialog has been closed.
 */
#pragma once

#include "platform/UserPrompts.h"

namespace korvel {

/// UserPrompts with real message boxes and file dialogs.
class DesktopPrompts final : public UserPrompts {
public:
    void ShowMessage(Icon icon, const QString& title, const QString& text, const QString& details) override;
    // Escape counts as Cancel, as does any result other than Yes or No.
    Answer AskYesNoCancel(const QString& title, const QString& text) override;
    bool AskYesNo(const QString& title, const QString& text) override;
    // The path is empty when the user cancels, here and in GetOpenFileName.
    std::filesystem::path GetSaveFileName(QWidget* owner, const QString& defaultName, const QString& filter,
                                          const QString& defaultSuffix) override;
    std::filesystem::path GetOpenFileName(QWidget* owner, const QString& filter,
                                          const QString& defaultSuffix) override;
    int RunDialog(QDialog& dialog) override;
};

} // namespace korvel
