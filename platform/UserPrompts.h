#pragma once

#include <filesystem>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace korvel {

/// The program's questions and messages to the user: message boxes without an owner window and
/// the common file dialogs. The windows call them through Current(), so tests can answer them
/// without a person; the desktop implementation shows real dialogs.
class UserPrompts {
public:
    enum class Answer { Yes, No, Cancel };
    enum class Icon { Error, Warning, Information };

    virtual ~UserPrompts() = default;

    /// A message with an OK button. @p details, when given, is shown below the message.
    virtual void ShowMessage(Icon icon, const QString& title, const QString& text,
                             const QString& details = {}) = 0;
    /// A question with Yes, No and Cancel (warning icon).
    virtual Answer AskYesNoCancel(const QString& title, const QString& text) = 0;
    /// A question with Yes and No; answers true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
    /// A save-file dialog asking before overwriting; an empty answer means cancelled.
    /// @p filter is in the program's notation: "Description (*.x)|*.x||".
    virtual std::filesystem::path GetSaveFileName(QWidget* owner, const QString& defaultName,
                                                  const QString& filter, const QString& defaultSuffix) = 0;
    /// An open-file dialog for an existing file; an empty answer means cancelled.
    virtual std::filesystem::path GetOpenFileName(QWidget* owner, const QString& filter,
                                                  const QString& defaultSuffix) = 0;
    /// Runs one of the program's own modal dialogs; answers its result.
    virtual int RunDialog(QDialog& dialog) = 0;

    /// The prompts in use: the desktop ones unless a test installed others.
    static UserPrompts& Current();
    /// Installs @p prompts (not owned) for everything that follows; nullptr restores the desktop.
    static void Install(UserPrompts* prompts);

    /// The program's filter notation turned into Qt's (FileFilter). Qt takes an entry's patterns from the
    /// parentheses at its end, separated by spaces, so each description's own list of patterns is
    /// replaced by the entry's patterns written that way: "A (*.a;*.b)|*.a;*.b|C (*.c)|*.c||"
    /// gives "A (*.a *.b);;C (*.c)". An entry without patterns keeps its description.
    static QString QtFilter(const QString& filter);
    /// One entry of a filter in the program's notation, for files named with one of @p suffixes
    /// (without the dot): "Description (*.a;*.b)|*.a;*.b|". A filter ends with one more bar.
    static QString FilterEntry(const QString& description, const QStringList& suffixes);
    /// The entry for every file, "All Files (*)|*|", which each picker offers last.
    static QString AllFilesEntry();
};

} // namespace korvel
