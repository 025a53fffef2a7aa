#pragma once

#include <deque>
#include <filesystem>
#include <functional>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/UserPrompts.h"
#include "support/QtPrinters.h"

namespace korvel::test {

/// Answers the program's questions from a script and records every message, so widget tests
/// run without anyone at the screen. Installed for its lifetime.
class FakePrompts final : public UserPrompts {
public:
    struct Message {
        Icon icon;
        QString title;
        QString text;
        QString details;
    };

    FakePrompts() { UserPrompts::Install(this); }
    ~FakePrompts() override { UserPrompts::Install(nullptr); }
    FakePrompts(const FakePrompts&) = delete;
    FakePrompts& operator=(const FakePrompts&) = delete;

    std::vector<Message> messages;
    QStringList questions;                   ///< the texts of the questions asked
    QStringList dialogDefaults;              ///< the default names the save dialogs proposed
    std::deque<Answer> answers;              ///< for AskYesNoCancel; Cancel when empty
    std::deque<bool> yesNo;                  ///< for AskYesNo; No when empty
    std::deque<std::filesystem::path> files; ///< for the file dialogs; cancelled when empty

    void ShowMessage(Icon icon, const QString& title, const QString& text, const QString& details) override {
        messages.push_back({icon, title, text, details});
        if (onMessage) {
            onMessage(messages.back());
        }
    }
    Answer AskYesNoCancel(const QString& title, const QString& text) override {
        (void)title;
        questions << text;
        return Pop(answers, Answer::Cancel);
    }
    bool AskYesNo(const QString& title, const QString& text) override {
        (void)title;
        questions << text;
        return Pop(yesNo, false);
    }
    std::filesystem::path GetSaveFileName(QWidget*, const QString& defaultName, const QString&,
                                          const QString&) override {
        dialogDefaults << defaultName;
        return Pop(files, std::filesystem::path());
    }
    std::filesystem::path GetOpenFileName(QWidget*, const QString&, const QString&) override {
        return Pop(files, std::filesystem::path());
    }
    /// Shows nothing; a test looks at the dialog through onDialog. The clip editor, which a
    /// picked clip opens, answers from editorAnswers (OK when empty, so that a pick converts as
    /// it did without the editor); every other dialog 0.
    int RunDialog(QDialog& dialog) override {
        dialogTitles << dialog.windowTitle();
        if (onDialog) {
            onDialog(dialog);
        }
        if (dialog.inherits("korvel::ClipEditorDialog")) {
            return Pop(editorAnswers, static_cast<int>(QDialog::Accepted));
        }
        return 0;
    }
    std::function<void(QDialog&)> onDialog;
    std::deque<int> editorAnswers; ///< for the clip editor: QDialog::Accepted or Rejected
    QStringList dialogTitles;      ///< the titles of the dialogs run
    /// Runs while a message is "shown", as a message box's own loop would.
    std::function<void(const Message&)> onMessage;

    QStringList Texts() const {
        QStringList texts;
        for (const auto& m : messages) {
            texts << m.text;
        }
        return texts;
    }

private:
    template <typename T> static T Pop(std::deque<T>& queue, T fallback) {
        if (queue.empty()) {
            return fallback;
        }
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace korvel::test
