#include "menus/FlatMenuItemMaps.h"

#include <QAction>
#include <QIcon>

#include "resources/ActionCommand.h"

namespace korvel {

namespace {

constexpr const char* kOwnIdProperty = "korvelMenuItemId";
constexpr quint32 kFirstOwnId = 0x10000;

// Made before any window and gone after the last one, text map first.
QHash<quint32, QString> g_textMap;
QHash<quint32, FlatMenuImage> g_imageMap;
quint32 g_nextOwnId = kFirstOwnId;

} // namespace

QHash<quint32, QString>& FlatMenuTextMap() {
    return g_textMap;
}

QHash<quint32, FlatMenuImage>& FlatMenuImageMap() {
    return g_imageMap;
}

quint32 FlatMenuItemId(QAction* action) {
    if (const int command = ActionCommand(action)) {
        return static_cast<quint32>(command);
    }
    const QVariant own = action->property(kOwnIdProperty);
    if (own.isValid()) {
        return own.toUInt();
    }
    // Such entries are made and dropped each time their menu opens: their map entries go with
    // them, so the maps do not grow without end.
    const quint32 id = g_nextOwnId++;
    action->setProperty(kOwnIdProperty, id);
    QObject::connect(action, &QObject::destroyed, [id] {
        g_textMap.remove(id);
        g_imageMap.remove(id);
    });
    return id;
}

QAction* FlatMenuImageButton(const QToolBar* toolbar, int index) {
    if (!toolbar || index < 0) {
        return nullptr;
    }
    int button = 0;
    for (QAction* action : toolbar->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        if (button++ == index) {
            return action;
        }
    }
    return nullptr;
}

QPixmap FlatMenuImagePixmap(const FlatMenuImage& image, qreal ratio) {
    const QAction* button = FlatMenuImageButton(image.imageList, image.index);
    if (!button || button->icon().isNull()) {
        return {};
    }
    return button->icon().pixmap(image.imageList->iconSize(), ratio);
}

} // namespace korvel
