#pragma once
// Reads an exported vCard file (2.1, 3.0 or 4.0) into Outlook-shaped contact
// items. Lines are unfolded at the byte level before any decoding, since a
// fold may split a multi-byte character; texts may be quoted-printable and
// in UTF-8 or CP949 (ks_c_5601-1987, EUC-KR). A contact group becomes an
// item of another kind.
#include <QByteArray>
#include <QString>

#include <vector>

#include "exchange/OutlookItems.h"
#include "platform/OleDateTime.h"

class CVCardReader
{
public:
    // importStart stands in for a missing REV.
    explicit CVCardReader(const COleDateTime& importStart);

    // Appends one item per card in file order; a byte-order mark (UTF-8 or
    // UTF-16) is skipped. False, with ErrorText(), when the bytes hold text
    // but no card. fileName only names the file in log
    // lines.
    bool Read(const QByteArray& bytes, const QString& fileName, std::vector<OutlookItem>& out);
    QString ErrorText() const { return m_error; }

    // Text in the given charset (empty: UTF-8) as Unicode; bytes that are
    // not valid become replacement characters.
    static QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset);

private:
    COleDateTime m_importStart;
    QString m_error;
};
