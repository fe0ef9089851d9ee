#include "common/OstrivaneConfig.h"

#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace {

const QString kSection = QStringLiteral("Configure");
const QString kFileName = QStringLiteral("KVE.ini");

// The values were always read into a buffer of four characters, so only the
// first three characters of a stored value count (a stored 1234 reads as
// 123); files written by older versions rely on that.
constexpr int kReadChars = 3;

// Decimal text to int as the C runtime does it: leading blanks, an optional
// sign, then digits up to the first other character; no digits give 0.
int DecimalValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return negative ? -value : value;
}

} // namespace

COstrivaneConfig::COstrivaneConfig()
    : m_folder(GetDataFolder()),
      m_path(m_folder + kFileName)
{
}

QString COstrivaneConfig::PathNow() const
{
    // Not where this process's claim keeps its data (a library's copy of
    // the claim holds nothing to say where that is): nothing there is its.
    const QString folder = CDataFolderWriteGate::PlaceOf(m_folder);
    if (folder.isEmpty())
        return QString();
    return folder == m_folder ? m_path : folder + u'/' + kFileName;
}

int COstrivaneConfig::ReadInt(const char* key, const char* defaultValue) const
{
    const QString path = PathNow();
    const QString text = path.isEmpty()
                             ? QLatin1String(defaultValue)
                             : CIniFile(path).GetString(kSection, QLatin1String(key), QLatin1String(defaultValue));
    return DecimalValue(text.left(kReadChars));
}

BOOL COstrivaneConfig::WriteInt(const char* key, int value)
{
    const QString path = PathNow();
    return !path.isEmpty() && CDataFolderWriteGate::MayWrite(path)
                   && CIniFile(path).SetString(kSection, QLatin1String(key), QString::number(value))
               ? TRUE
               : FALSE;
}

BOOL COstrivaneConfig::SetBGColor(int value)
{
    return WriteInt("BGColor", value);
}

int COstrivaneConfig::GetEnableTransparentLevel() const
{
    return ReadInt("EnableTransparentLevel", "1");
}

int COstrivaneConfig::GetTransparentLevel() const
{
    return ReadInt("TransparentLevel", "100");
}

BOOL COstrivaneConfig::SetTransparentLevel(int value)
{
    return WriteInt("TransparentLevel", value);
}

int COstrivaneConfig::GetDayOfTheWeek() const
{
    return ReadInt("DayOfTheWeek", "1");
}

BOOL COstrivaneConfig::SetDayOfTheWeek(int value)
{
    return WriteInt("DayOfTheWeek", value);
}

int COstrivaneConfig::GetStartWindow() const
{
    return ReadInt("StartWindow", "1");
}

BOOL COstrivaneConfig::SetStartWindow(int value)
{
    return WriteInt("StartWindow", value);
}
