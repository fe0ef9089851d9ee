/*
 * Turns the bytes of an exported text file into UTF-8 without a byte-order mark: a UTF-8 mark is
 * cut off, UTF-16 text with its mark is decoded and re-encoded, and other bytes come back
 * unchanged.
 */
#include "exchange/ExportText.h"

#include <QStringDecoder>

QByteArray ExportTextAsUtf8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    // FF FE 00 00 would be UTF-32; no exporter of these files writes it.
    const bool little = bytes.startsWith("\xFF\xFE") && !bytes.startsWith(QByteArray("\xFF\xFE\0\0", 4));
    const bool big = bytes.startsWith("\xFE\xFF");
    if (!little && !big)
        return bytes;
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Default);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
    return text.toUtf8();
}
