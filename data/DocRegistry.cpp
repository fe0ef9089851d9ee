/*
 * Integer settings are built on the string accessors: stored as decimal text and read back
 * leniently.
 */
#include "data/DocRegistry.h"

CDocRegistry::~CDocRegistry() = default;

LONG CDocRegistry::SetRegInt(const QString& name, int value)
{
    return SetRegString(name, QString::number(value));
}

BOOL CDocRegistry::GetRegInt(const QString& name, int& value)
{
    QString text;
    if (!GetRegString(name, text))
        return FALSE;
    // Like the C run-time conversion: leading digits count, anything else is 0.
    const QString trimmed = text.trimmed();
    // " 42abc" trims to "42abc" and the prefix stops at 2, giving 42. "abc" or an overflowing
    // "99999999999" fails toInt and gives 0. Either way TRUE is returned, because the value
    // exists.
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == u'-' || trimmed.at(end) == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed.at(end).unicode() >= u'0' && trimmed.at(end).unicode() <= u'9')
        ++end;
    bool ok = false;
    const int number = trimmed.left(end).toInt(&ok);
    value = ok ? number : 0;
    return TRUE;
}
