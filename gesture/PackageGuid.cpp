/*
 * Makes a random-style unique id with QUuid and copies it field by field into a Guid.
 */
#include "gesture/PackageGuid.h"

#include <QUuid>

namespace korvel {

Guid NewPackageGuid() {
    const QUuid uuid = QUuid::createUuid();
    Guid guid{uuid.data1, uuid.data2, uuid.data3, {}};
    for (std::size_t i = 0; i < guid.data4.size(); ++i) {
        guid.data4[i] = uuid.data4[i];
    }
    return guid;
}

} // namespace korvel
