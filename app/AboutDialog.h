#pragma once

#include <QDialog>

namespace korvel {

/// The About box: the program's icon, name and version, a notice and a credit line.
class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
};

} // namespace korvel
