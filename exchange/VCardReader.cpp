/*
 * Turns vCard bytes into OutlookItem values. Read unfolds the bytes into logical lines, and
 * ParseProperty splits each line into a name, parameters and a value with quoted-printable already
 * undone. TakeProperty decodes the value's charset and stores it in the CardState of the card
 * being read, and FinishCard turns that state into one item at the closing END:VCARD. CardState is
 * the only state shared across lines; it is reset at each outermost BEGIN:VCARD, so properties
 * reach a card only between its BEGIN and END.
 */
#include "exchange/VCardReader.h"

#include <QStringList>

#include <iconv.h>

#include <cerrno>
#include <ctime>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "exchange/ExportText.h"

namespace {

// One content line: its name, parameters and raw value bytes.
struct Property {
    QByteArray name;                 // upper case, without a group prefix
    QList<QByteArray> types;         // lower case, from TYPE= and bare 2.1 parameters
    QByteArray encoding;             // upper case
    QByteArray charset;
    // Set by a bare PREF, a PREF= parameter or "pref" inside TYPE=; FinishCard uses it to put one
    // email address first.
    bool preferred = false;
    QByteArray value;
};

// The test is a case-blind substring search over the parameter text, so both
// ENCODING=QUOTED-PRINTABLE and the bare 2.1 form count; a line with no colon, or one starting
// with a colon, never counts.
bool IsQuotedPrintable(const QByteArray& line)
{
    // The parameters are what comes before the first colon.
    const int colon = line.indexOf(':');
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// Physical lines joined: a line starting with a blank or tab continues the
// one before (the blank is dropped); a quoted-printable value ending in "="
// continues on the next line (soft line break, the "=" is dropped).
QList<QByteArray> LogicalLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype pos = 0;
    // Carried to the next physical line: true when the logical line built so far ended in a
    // quoted-printable "=".
    bool softBreak = false;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // A continuation needs a line before it, so a first line starting with a blank stays its
        // own line. Example: "FN:Jo" then " hn" gives "FN:John"; after a soft break the next line
        // is appended whole, blank included.
        if (!lines.isEmpty() && (softBreak || (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')))) {
            lines.last() += softBreak ? line : line.mid(1);
        } else {
            lines << line;
        }
        const QByteArray& current = lines.last();
        // Tested on the joined logical line, so its parameters are seen even when the "=" ends a
        // continuation: "NOTE;ENCODING=QUOTED-PRINTABLE:ab=" then "cd" gives "...:abcd".
        softBreak = current.endsWith('=') && IsQuotedPrintable(current);
        if (softBreak)
            lines.last().chop(1);
    }
    return lines;
}

QByteArray DecodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // An escape needs two characters after the "="; a "=" near the end, or one followed by
        // non-hex text, is copied as it is. Example: "a=3Db" becomes "a=b".
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

// Fails only when the line has no colon outside quotes or starts with one, and the caller then
// drops the line. Quoted-printable is undone here on raw bytes, before any charset decoding.
bool ParseProperty(const QByteArray& line, Property& p)
{
    // The value starts after the first colon outside quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return false;
    const QList<QByteArray> parts = line.left(colon).split(';');
    p.name = parts.first().trimmed().toUpper();
    // A group prefix is dropped: "item1.EMAIL" leaves "EMAIL".
    if (const qsizetype dot = p.name.lastIndexOf('.'); dot >= 0)
        p.name = p.name.mid(dot + 1);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        // A bare 2.1 parameter is an encoding word, PREF, or otherwise a type, so "TEL;HOME;VOICE"
        // yields the types home and voice.
        if (eq < 0) {
            const QByteArray bare = param.toUpper();
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT")
                p.encoding = bare;
            else if (bare == "PREF")
                p.preferred = true;
            else
                p.types << param.toLower();
            continue;
        }
        const QByteArray key = param.left(eq).trimmed().toUpper();
        QByteArray value = param.mid(eq + 1).trimmed();
        // Surrounding quotes are dropped, so TYPE="home,work" yields home and work.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (key == "TYPE") {
            for (const QByteArray& t : value.split(',')) {
                const QByteArray type = t.trimmed().toLower();
                if (type == "pref")
                    p.preferred = true;
                else
                    p.types << type;
            }
        } else if (key == "ENCODING") {
            p.encoding = value.toUpper();
        } else if (key == "CHARSET") {
            p.charset = value;
        } else if (key == "PREF") {
            p.preferred = true;
        }
    }
    // The value is everything after the first unquoted colon, later colons and leading blanks
    // included.
    p.value = line.mid(colon + 1);
    if (p.encoding == "QUOTED-PRINTABLE")
        p.value = DecodeQuotedPrintable(p.value);
    return true;
}

// Splits a text value at unescaped separators, then decodes the escapes
// \\, \; \, and \n in each part.
QStringList SplitValue(const QString& value, QChar separator)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash as the last character has nothing to escape and is kept as a plain
        // character. Any escaped character other than n or N stands for itself, so \; and \, never
        // split.
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u'n' || next == u'N')
                current += QStringLiteral("\r\n");
            else
                current += next;
        } else if (c == separator) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part is always added, so an empty value gives one empty part and "Doe;Jane;;;"
    // gives five parts.
    parts << current;
    return parts;
}

QString Unescape(const QString& value)
{
    // A separator that cannot occur keeps the value whole.
    QString text = SplitValue(value, QChar(0xFFFF)).first();
    // Every line ending becomes CRLF. CRLF is first folded to LF so that the last step does not
    // double it; "a\nb\rc" becomes "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

bool HasType(const Property& p, const char* type)
{
    // Types are stored lower case, so callers must pass lower-case names.
    return p.types.contains(QByteArray(type));
}

// yyyy-mm-dd or yyyymmdd (a time after it is ignored); none without a year
// or when unreadable.
bool ParseBirthday(const QString& text, COleDateTime& birthday)
{
    // Any time part after "T" is cut off; a leading "--" is the year-less form (--mmdd) and is
    // refused.
    QString date = text.trimmed().section(u'T', 0, 0);
    if (date.startsWith(QStringLiteral("--")))
        return false;
    date.remove(u'-');
    // Once hyphens are removed only yyyymmdd, exactly eight characters, is accepted; years below
    // 100 are refused too.
    if (date.size() != 8)
        return false;
    bool okY = false, okM = false, okD = false;
    const int y = date.left(4).toInt(&okY);
    const int m = date.mid(4, 2).toInt(&okM);
    const int d = date.mid(6, 2).toInt(&okD);
    if (!okY || !okM || !okD || y < 100 || !IsValidDay(y, m, d))
        return false;
    birthday = COleDateTime(y, m, d, 0, 0, 0);
    return true;
}

// REV as a local time: UTC ("Z") converted, otherwise as written.
bool ParseRevision(const QString& text, COleDateTime& time)
{
    QString t = text.trimmed();
    t.remove(u'-');
    t.remove(u':');
    // Separators are removed first, so yyyy-mm-ddThh:mm:ssZ and yyyymmddThhmmssZ read alike.
    const bool utc = t.endsWith(u'Z') || t.endsWith(u'z');
    if (utc)
        t.chop(1);
    const QString date = t.section(u'T', 0, 0);
    // Digits past six are cut off, and a short or missing clock is padded with zeros: "T1230"
    // reads as 12:30:00, and a date alone as midnight.
    const QString clock = t.section(u'T', 1, 1).left(6).leftJustified(6, u'0');
    if (date.size() != 8)
        return false;
    bool ok[6] = {};
    const int y = date.left(4).toInt(&ok[0]), mo = date.mid(4, 2).toInt(&ok[1]), d = date.mid(6, 2).toInt(&ok[2]);
    const int h = clock.left(2).toInt(&ok[3]), mi = clock.mid(2, 2).toInt(&ok[4]), s = clock.mid(4, 2).toInt(&ok[5]);
    for (bool b : ok)
        if (!b)
            return false;
    if (y < 100 || y > 9999 || !IsValidDay(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return false;
    if (!utc) {
        time = COleDateTime(y, mo, d, h, mi, s);
        return true;
    }
    // timegm turns the UTC fields into seconds and localtime_r turns them back into local fields,
    // which can move the day as well as the hour.
    struct tm broken = {};
    broken.tm_year = y - 1900;
    broken.tm_mon = mo - 1;
    broken.tm_mday = d;
    broken.tm_hour = h;
    broken.tm_min = mi;
    broken.tm_sec = s;
    const time_t seconds = timegm(&broken);
    struct tm local = {};
    if (!localtime_r(&seconds, &local))
        return false;
    time = COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
    return true;
}

// What one card gathers while it is read.
struct CardState {
    // Most properties are written straight into contact; the name parts, emails and categories are
    // combined later by FinishCard.
    OutlookContactItem contact;
    bool group = false;
    bool hasName = false;
    QString family, given;
    struct Mail {
        QString address;
        bool preferred;
    };
    QList<Mail> mails;
    QStringList categories;
    // Only the first home and the first work ADR are stored. revision records that a REV parsed,
    // so the import time is not used.
    bool homeAddress = false, workAddress = false, revision = false;
};

// Keeps the first TEL of a kind; later ones of that kind are dropped.
void SetFirst(QString& field, const QString& value)
{
    if (field.isEmpty())
        field = value;
}

void TakeProperty(const Property& p, CardState& card)
{
    // Tested before charset decoding, so binary values are skipped entirely.
    if (p.encoding == "BASE64" || p.encoding == "B")
        return; // pictures and sounds
    const QString value = CVCardReader::DecodeCharset(p.value, p.charset);
    OutlookContactItem& c = card.contact;
    const QByteArray& n = p.name;
    if (n == "FN") {
        c.FullName = Unescape(value);
        card.hasName = true;
    } else if (n == "N") {
        // Only the first two N parts, family and given, are kept; they are used for the fallback
        // name.
        const QStringList parts = SplitValue(value, u';');
        card.family = parts.value(0);
        card.given = parts.value(1);
    } else if (n == "NICKNAME") {
        c.NickName = Unescape(value);
    } else if (n == "EMAIL") {
        card.mails << CardState::Mail{Unescape(value), p.preferred};
    } else if (n == "CATEGORIES") {
        for (const QString& category : SplitValue(value, u','))
            card.categories << category;
    } else if (n == "ORG") {
        const QStringList parts = SplitValue(value, u';');
        c.CompanyName = parts.value(0);
        c.Department = parts.value(1);
    } else if (n == "TITLE") {
        c.JobTitle = Unescape(value);
    } else if (n == "ADR") {
        const bool home = HasType(p, "home");
        const bool work = HasType(p, "work");
        // ADR parts follow the vCard order: post-office box, extended, street, locality, region,
        // postal code, country. The first two are not stored.
        const QStringList parts = SplitValue(value, u';');
        // An ADR typed both home and work fills only the home address; one with neither type is
        // dropped.
        if (home && !card.homeAddress) {
            card.homeAddress = true;
            c.HomeAddressStreet = parts.value(2);
            c.HomeAddressCity = parts.value(3);
            c.HomeAddressState = parts.value(4);
            c.HomeAddressPostalCode = parts.value(5);
            c.HomeAddressCountry = parts.value(6);
        } else if (work && !home && !card.workAddress) {
            card.workAddress = true;
            c.BusinessAddressStreet = parts.value(2);
            c.BusinessAddressCity = parts.value(3);
            c.BusinessAddressState = parts.value(4);
            c.BusinessAddressPostalCode = parts.value(5);
            c.BusinessAddressCountry = parts.value(6);
        }
    } else if (n == "BDAY") {
        COleDateTime birthday;
        if (ParseBirthday(value, birthday))
            c.Birthday = birthday;
    } else if (n == "URL") {
        c.WebPage = Unescape(value);
    } else if (n == "NOTE") {
        c.Body = Unescape(value);
    } else if (n == "REV") {
        COleDateTime time;
        if (ParseRevision(value, time)) {
            c.CreationTime = c.LastModificationTime = time;
            card.revision = true;
        }
    } else if (n == "TEL") {
        QString number = Unescape(value).trimmed();
        // The 4.0 "tel:" URI prefix is dropped.
        if (number.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
            number = number.mid(4);
        // Fax is tested first, so a cell fax counts as a fax; a fax typed both home and work goes
        // to the business fax.
        if (HasType(p, "fax")) {
            if (HasType(p, "home") && !HasType(p, "work"))
                SetFirst(c.HomeFaxNumber, number);
            else
                SetFirst(c.BusinessFaxNumber, number);
        } else if (HasType(p, "cell")) {
            SetFirst(c.MobileTelephoneNumber, number);
        } else if (HasType(p, "home")) {
            SetFirst(c.HomeTelephoneNumber, number);
        } else if (HasType(p, "work")) {
            SetFirst(c.BusinessTelephoneNumber, number);
        } else if (c.MobileTelephoneNumber.isEmpty()) {
            c.MobileTelephoneNumber = number;
        } else if (c.HomeTelephoneNumber.isEmpty()) {
            c.HomeTelephoneNumber = number;
        } else {
            SetFirst(c.BusinessTelephoneNumber, number);
        }
    } else if (n == "KIND" || n == "X-ADDRESSBOOKSERVER-KIND") {
        // Only the value "group" marks a distribution list; any other KIND is ignored.
        if (value.trimmed().compare(QStringLiteral("group"), Qt::CaseInsensitive) == 0)
            card.group = true;
    }
}

OutlookItem FinishCard(CardState& card, const COleDateTime& importStart)
{
    OutlookItem item;
    // A group yields an item of kind olDistributionListItem with no data; nothing else from the
    // card is carried over.
    if (card.group) {
        item.kind = olDistributionListItem;
        return item;
    }
    OutlookContactItem& c = card.contact;
    // Without FN the name is family and given joined by a space, so N:Doe;Jane gives "Doe Jane";
    // empty parts are skipped.
    if (!card.hasName) {
        QStringList parts;
        for (const QString& part : {card.family, card.given})
            if (!part.isEmpty())
                parts << part;
        c.FullName = parts.join(u' ');
    }
    // The preferred address first, the others in file order.
    for (qsizetype i = 0; i < card.mails.size(); ++i) {
        // Only the first preferred address moves; any later preferred one keeps its place.
        if (card.mails[i].preferred) {
            card.mails.move(i, 0);
            break;
        }
    }
    QString* fields[] = {&c.Email1Address, &c.Email2Address, &c.Email3Address};
    // There are only three address fields, so addresses past the third are dropped.
    for (qsizetype i = 0; i < card.mails.size() && i < 3; ++i)
        *fields[i] = card.mails[i].address;
    c.Categories = card.categories.join(QStringLiteral(", "));
    if (!card.revision)
        c.CreationTime = c.LastModificationTime = importStart;
    item.kind = olContactItem;
    item.data = std::move(c);
    return item;
}

} // namespace

CVCardReader::CVCardReader(const COleDateTime& importStart) : m_importStart(importStart) {}

QString CVCardReader::DecodeCharset(const QByteArray& bytes, const QByteArray& charset)
{
    // Names are compared upper case; empty, UTF-8 and UTF8 skip iconv.
    const QByteArray name = charset.trimmed().toUpper();
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8")
        return QString::fromUtf8(bytes);
    // The three Korean names are all handed to iconv as CP949.
    const QByteArray target = name == "KS_C_5601-1987" || name == "EUC-KR" || name == "CP949" ? QByteArray("CP949")
                                                                                               : name;
    iconv_t cd = iconv_open("UTF-8", target.constData());
    // A charset that iconv cannot open falls back to reading the bytes as UTF-8.
    if (cd == iconv_t(-1))
        return QString::fromUtf8(bytes);
    QByteArray out;
    out.reserve(bytes.size() * 2);
    // iconv needs a non-const input pointer, hence the copy.
    QByteArray input = bytes;
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Whatever the call returned, the converted bytes in the 1024-byte buffer are appended
        // before its result is examined.
        out.append(buffer, qsizetype(sizeof buffer - outLeft));
        if (done == size_t(-1)) {
            // E2BIG only means the buffer filled; its output is already appended, so the loop
            // calls again.
            if (errno == E2BIG)
                continue;
            // An invalid or cut-off sequence: one replacement, then on.
            out.append("\xEF\xBF\xBD");
            // Skipping one byte and resetting the converter state lets conversion resume at the
            // next byte. A sequence cut off at the end of input is handled the same way, giving
            // one replacement per skipped byte.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
}

bool CVCardReader::Read(const QByteArray& bytes, const QString& fileName, std::vector<OutlookItem>& out)
{
    // Items are appended to out, which is never cleared; m_error is cleared so ErrorText reflects
    // only this call.
    m_error.clear();
    const QList<QByteArray> lines = LogicalLines(ExportTextAsUtf8(bytes));
    // Counts open BEGIN:VCARD lines; only lines at depth 1 feed the card.
    int depth = 0;
    bool anyCard = false;
    bool anyText = false;
    CardState card;
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        // Blank lines neither count as text nor end a card.
        if (trimmed.isEmpty())
            continue;
        anyText = true;
        const QByteArray upper = trimmed.toUpper();
        if (upper == "BEGIN:VCARD") {
            // Only the outermost BEGIN resets the card; a nested BEGIN keeps the outer card's
            // state.
            if (depth++ == 0)
                card = CardState();
            anyCard = true;
            continue;
        }
        if (upper == "END:VCARD") {
            if (depth == 0)
                continue;
            // Only the END closing the outermost card emits an item, so a nested card never
            // becomes an item of its own.
            if (--depth == 0)
                out.push_back(FinishCard(card, m_importStart));
            continue;
        }
        // Lines outside a card, and those of a card nested in another.
        if (depth != 1)
            continue;
        Property p;
        // The untrimmed line is parsed; a line that fails to parse is dropped without a log entry.
        if (ParseProperty(line, p))
            TakeProperty(p, card);
    }
    // An unclosed card produces no item, and Read still returns true.
    if (depth > 0)
        theLog.LogW("CVCardReader::Read", __LINE__, 2,
                    QStringLiteral("Unterminated card at the end of [%1] dropped").arg(fileName));
    // Empty input, or input of blank lines only, is not an error: Read returns true with nothing
    // appended.
    if (anyText && !anyCard) {
        m_error = QStringLiteral("Not a vCard file");
        return false;
    }
    return true;
}
