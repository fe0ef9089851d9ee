#pragma once
// How the registry store writes a value into its ini file. Unlike ini
// values, registry values are kept exactly as given: blanks and tabs at
// either end, line breaks, quotes and backslashes all survive. A value is
// therefore written in double quotes with C-style escapes (\\ \" \t \n \r
// \0). An unquoted value (written by hand or by an older edition) reads as
// it stands, with the ini rule of trimming.
//
// Value names: the key's default value (the empty name) is stored as "@".
// A name that itself begins with "@" is stored with one more "@" in front,
// so "@" and the default value are two entries.
#include <QString>

#include <optional>

QString EncodeRegistryValue(const QString& value);
QString DecodeRegistryValue(const QString& stored);

// The ini key for a value name; nothing for a name the store cannot hold
// (a line break or NUL, "=", a leading "[", or blanks at either end, which
// the ini rule would trim into another name).
std::optional<QString> RegistryValueKey(const QString& name);
