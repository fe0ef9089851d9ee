#pragma once
// The bytes of a text file exported by another program, as UTF-8 without a
// byte-order mark: a UTF-8 mark is dropped, UTF-16 text with its mark (either
// byte order) is converted. Anything else is returned as it is.
#include <QByteArray>

QByteArray ExportTextAsUtf8(const QByteArray& bytes);
