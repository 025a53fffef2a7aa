#include "resources/ActionCommand.h"

#include <QAction>
#include <QVariant>

namespace korvel {

namespace {

// The dynamic property that carries the id on the action.
constexpr const char* kCommandProperty = "korvelCommand";

} // namespace

int ActionCommand(const QAction* action) {
    const QVariant id = action->property(kCommandProperty);
    return id.isValid() ? id.toInt() : 0;
}

void SetActionCommand(QAction* action, int id) {
    action->setProperty(kCommandProperty, id);
}

} // namespace korvel
