#pragma once
// JSON text of the calendar provider's requests and replies.
//
// Writers build an object member by member in a fixed layout that the
// provider and our own tests compare byte for byte: "{", then one member per
// line ("\n  \"key\" : value", "," between members), then "\n}". Quoted
// values are escaped as JSON requires; everything else stays UTF-8 text.
//
// Readers work on a parsed QJsonObject, one level at a time: the caller picks
// the nested object ("start", "reminders", ...) itself, so a key is never
// found inside a value that merely contains it.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// When text is empty: "[\n]" (array) or "{\n}" (object). Otherwise nothing.
void JsonInit(QString& text, bool isArray);
// Appends the member key : value. Nothing for an empty key, or with
// skipIfEmpty for an empty value. With quote the value is written as a JSON
// string (escaped), else as it stands (a number, true/false, an object or
// array text).
void JsonAddMember(QString& object, const QString& key, const QString& value, bool quote, bool skipIfEmpty);
// An array of the given element texts, one per line, as the value of key.
void JsonAddArray(QString& object, const QString& key, const QStringList& elements);
void JsonAddBool(QString& object, const QString& key, bool value);
void JsonAddInt(QString& object, const QString& key, int value);
// value as a JSON string literal, quotes included.
QString JsonQuote(const QString& value);

// The string value of key; "" when absent or not a string.
QString JsonGetValue(const QJsonObject& object, const QString& key);
// The number of key; a string holding a number ("5") gives that number; 0
// otherwise.
int JsonGetInt(const QJsonObject& object, const QString& key);
// true only for the JSON literal true.
bool JsonGetBool(const QJsonObject& object, const QString& key);
// The elements of the array value of key; empty when absent.
QJsonArray JsonGetArrayItems(const QJsonObject& object, const QString& key);
// The object value of key; empty when absent.
QJsonObject JsonGetObject(const QJsonObject& object, const QString& key);
// Parses bytes that must hold one JSON object; false when they do not.
bool JsonParseObject(const QByteArray& bytes, QJsonObject& out);
