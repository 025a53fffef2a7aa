#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QToolBar>

class QAction;

namespace korvel {

/// Where a menu item's picture comes from: a toolbar (its button images, referred to and not
/// copied) and the index of the image there, the n-th button showing image n. No picture
/// without a toolbar, or with index -1.
struct FlatMenuImage {
    QPointer<QToolBar> imageList;
    int index = 0;
};

/// The full text of each owner-drawn item as it stood when it was taken over ("&Save\tCtrl+S"),
/// by item identifier. Filled when popups open, read when items are measured and drawn; window
/// thread only. Entries are added or replaced; those of items without a command (see
/// FlatMenuItemId) go when their item is destroyed.
QHash<quint32, QString>& FlatMenuTextMap();
/// The picture of each item that has one on a toolbar, by item identifier; as FlatMenuTextMap.
QHash<quint32, FlatMenuImage>& FlatMenuImageMap();

/// The identifier of a menu item: its command id, or for an entry without a command (such as the
/// window list's) an identifier of its own above the 16-bit command range, given on first use.
quint32 FlatMenuItemId(QAction* action);

/// The toolbar button action that shows image @p index of @p toolbar, or null.
QAction* FlatMenuImageButton(const QToolBar* toolbar, int index);
/// The picture at the toolbar's own image size for a surface of pixel ratio @p ratio; null
/// when the toolbar is gone or has no such image.
QPixmap FlatMenuImagePixmap(const FlatMenuImage& image, qreal ratio);

} // namespace korvel
