#include "platform/Guid.h"

#include <QUuid>

QString CreateGuidText(bool hyphenated)
{
    const QUuid id = QUuid::createUuid();
    // QUuid prints its fields in the same order and widths as the classic
    // "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X" layout.
    if (hyphenated)
        return QString::fromLatin1(id.toByteArray(QUuid::WithoutBraces)).toUpper();
    return QString::fromLatin1(id.toByteArray(QUuid::Id128));
}
