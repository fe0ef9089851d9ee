/*
 * Converts registry values and names to ini text and back. EncodeRegistryValue wraps a value in
 * quotes and escapes backslash, quote, tab, CR, LF and NUL, and DecodeRegistryValue reverses this.
 * RegistryValueKey maps a value name to its ini key.
 */
#include "platform/RegistryValue.h"

QString EncodeRegistryValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case 0: out += QStringLiteral("\\0"); break;
        default: out += c; break;
        }
    }
    out += u'"';
    return out;
}

QString DecodeRegistryValue(const QString& stored)
{
    // Only a string that opens and closes with a quote is decoded; a single quote character is
    // returned as stored.
    if (stored.size() < 2 || !stored.startsWith(u'"') || !stored.endsWith(u'"'))
        return stored;
    QString out;
    out.reserve(stored.size() - 2);
    const qsizetype end = stored.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = stored.at(i);
        // A backslash just before the closing quote has nothing to escape, so it is kept as
        // itself.
        if (c != u'\\' || i + 1 >= end) {
            out += c;
            continue;
        }
        const QChar next = stored.at(++i);
        switch (next.unicode()) {
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u'0': out += QChar(0); break;
        default: out += next; break; // \\ and \" (and anything else) stand for the character
        }
    }
    return out;
}

std::optional<QString> RegistryValueKey(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("@");
    if (name.contains(u'\n') || name.contains(u'\r') || name.contains(QChar(0)) || name.contains(u'=')
        || name.startsWith(u'[') || name.at(0).isSpace() || name.back().isSpace())
        return std::nullopt;
    // Example: "@" becomes "@@", so it never collides with the default value's key "@".
    return name.startsWith(u'@') ? u'@' + name : name;
}
