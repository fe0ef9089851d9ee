/*
 * Writes request JSON by inserting members into a fixed "{\n ... \n}" text and reads parsed
 * replies one key at a time. Every writer goes through JsonAddMember, which places each member in
 * front of the last newline. JsonAddArray first builds an array text and then adds it unquoted.
 * The readers wrap QJsonValue conversions and return a default when a key is absent or has another
 * type.
 */
#include "exchange/GoogleJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

void JsonInit(QString& text, bool isArray)
{
    if (text.isEmpty())
        text = isArray ? QStringLiteral("[\n]") : QStringLiteral("{\n}");
}

QString JsonQuote(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

void JsonAddMember(QString& object, const QString& key, const QString& value, bool quote, bool skipIfEmpty)
{
    if (key.isEmpty() || (skipIfEmpty && value.isEmpty()))
        return;
    JsonInit(object, false);
    // Members go in front of the newline that precedes the closing brace.
    const qsizetype at = object.lastIndexOf(u'\n');
    if (at < 0)
        return;
    QString member;
    if (at != 1)
        member += u',';
    member += QLatin1String("\n  ");
    member += JsonQuote(key);
    member += QLatin1String(" : ");
    member += quote ? JsonQuote(value) : value;
    object.insert(at, member);
}

void JsonAddArray(QString& object, const QString& key, const QStringList& elements)
{
    QString array = QStringLiteral("[\n]");
    for (int i = 0; i < elements.size(); ++i) {
        // Each element goes after the last newline with its own newline. For later elements a
        // comma goes before the previous newline: "[\n1\n]" becomes "[\n1,\n2\n]". Elements are
        // inserted as they stand, so they must already be JSON text.
        qsizetype at = array.lastIndexOf(u'\n') + 1;
        if (i > 0) {
            array.insert(at - 1, u',');
            ++at;
        }
        array.insert(at, elements.at(i) + u'\n');
    }
    JsonAddMember(object, key, array, false, false);
}

void JsonAddBool(QString& object, const QString& key, bool value)
{
    JsonAddMember(object, key, value ? QStringLiteral("true") : QStringLiteral("false"), false, false);
}

void JsonAddInt(QString& object, const QString& key, int value)
{
    JsonAddMember(object, key, QString::number(value), false, false);
}

QString JsonGetValue(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

int JsonGetInt(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    // toInt returns 0 for a number that is not whole (2.5). A numeric string is trimmed first ("5
    // " gives 5), and a non-numeric string gives 0.
    if (v.isDouble())
        return v.toInt();
    if (v.isString())
        return v.toString().trimmed().toInt();
    return 0;
}

bool JsonGetBool(const QJsonObject& object, const QString& key)
{
    return object.value(key).toBool(false);
}

QJsonArray JsonGetArrayItems(const QJsonObject& object, const QString& key)
{
    return object.value(key).toArray();
}

QJsonObject JsonGetObject(const QJsonObject& object, const QString& key)
{
    return object.value(key).toObject();
}

bool JsonParseObject(const QByteArray& bytes, QJsonObject& out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A top-level array counts as a failure like a parse error; out is left untouched on either.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}
