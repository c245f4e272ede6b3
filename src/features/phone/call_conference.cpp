/*
 * Draws ad-hoc conference codes and forms the numbers to dial.
 */
#include "features/phone/call_conference.h"

#include <QRandomGenerator>

namespace halvestra {

quint8 secureRandomByte()
{
    return quint8(QRandomGenerator::system()->bounded(256));
}

QString newAdHocConferenceCode(const RandomByteSource &nextByte)
{
    QString code;
    while (code.size() < 6) {
        const quint8 byte = nextByte();
        // Bytes 0 to 249 cover each digit 25 times; 250 to 255 would favour 0 to 5. Byte 137 gives
        // 7.
        if (byte >= 250)
            continue;
        code.append(QChar(u'0' + byte % 10));
    }
    return code;
}

QString adHocConferenceNumber(const QString &code)
{
    return QStringLiteral("*88") + code;
}

} // namespace halvestra
