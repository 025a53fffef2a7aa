#pragma once

#include <QProxyStyle>

namespace korvel {

/// The application's style, with its standard icons made when first drawn or measured instead of
/// when asked for. Qt's widgets ask for theirs as they are made (the menu bar's and the
/// toolbar's overflow arrows, a gesture window's system menu), and the first picture file read
/// loads every image plugin: the main window would wait for that, for icons that are mostly never
/// drawn.
class LazyIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    /// Takes @p base over.
    explicit LazyIconStyle(QStyle* base);

    /// Puts the application's own style behind a LazyIconStyle, once; a style that cannot be made
    /// again by its name is left as it is.
    static void Install();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace korvel
