/*
 * Formats and parses the provider's date and date-time texts for a planner whose clock times sit
 * at the fixed offset kGoogleZoneMinutes. The formatters all start from one zero-padded date part
 * and add a time and a mode-dependent suffix. Parsing accepts both extended and basic forms,
 * shifts any other offset to +09:00 and rounds back to whole seconds. The recurrence helpers build
 * UNTIL values, convert local times to UTC basic form and read TZID values through QTimeZone. The
 * same-second comparisons absorb the floating-point noise in stored dates.
 */
#include "exchange/GoogleDateTime.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

const char* const kGoogleZoneLabel = "+09:00";

namespace {

QString TwoDigits(int v)
{
    // Zero-pads to width 2, so 7 becomes "07"; larger values are not cut.
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString DatePart(const COleDateTime& d)
{
    // The year is padded to 4 digits, then month and day go through TwoDigits.
    return QStringLiteral("%1-%2-%3").arg(d.GetYear(), 4, 10, QLatin1Char('0')).arg(TwoDigits(d.GetMonth()),
                                                                                      TwoDigits(d.GetDay()));
}

} // namespace

QString FormatGoogleDateTime(const COleDateTime& date, bool withTime, int mode, bool noZone)
{
    if (!withTime)
        return DatePart(date);
    QString text = DatePart(date) + u'T' + TwoDigits(date.GetHour()) + u':' + TwoDigits(date.GetMinute()) + u':'
                   + TwoDigits(date.GetSecond());
    // Modes other than the three handled cases, GoogleTimePlain included, get no suffix.
    switch (mode) {
    case GoogleTimeBasicUtc:
        text += u'Z';
        // The only dashes and colons are separators, so 10:30:00 ends as "T103000Z"; no UTC
        // conversion happens here, and callers such as FormatUtcBasic shift the time first.
        text.remove(u'-');
        text.remove(u':');
        break;
    case GoogleTimeZoned:
        if (!noZone)
            text += QLatin1String(kGoogleZoneLabel);
        break;
    case GoogleTimeFraction:
    case GoogleTimeFraction2:
        text += QLatin1String(".000");
        break;
    default:
        break;
    }
    return text;
}

bool IsGoogleDateOnly(const QString& text)
{
    // Any non-empty text without a 'T' counts, even unreadable text.
    return !text.isEmpty() && !text.contains(u'T');
}

COleDateTime ParseGoogleDateTime(const QString& text)
{
    // Blank text gives a null date that keeps a valid status; only unmatched text is marked
    // invalid.
    if (text.trimmed().isEmpty())
        return COleDateTime(0.0);
    // Separators are optional so that basic and extended forms both match. A fraction is accepted
    // and dropped. Group 7 holds the zone. The pattern is static, so it is compiled once.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-?(\d{2})-?(\d{2})(?:T(\d{2}):?(\d{2}):?(\d{2})(?:[.,]\d+)?(Z|[+-]\d{2}(?::?\d{2})?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    COleDateTime result(0.0);
    if (!m.hasMatch()) {
        result.SetStatus(COleDateTime::invalid);
        return result;
    }
    const bool timed = m.capturedLength(4) > 0;
    // A non-zero return is taken as failure, e.g. month 13 passes the pattern but is refused here.
    if (result.SetDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           timed ? m.captured(4).toInt() : 0, timed ? m.captured(5).toInt() : 0,
                           timed ? m.captured(6).toInt() : 0)
        != 0) {
        result = COleDateTime(0.0);
        result.SetStatus(COleDateTime::invalid);
        return result;
    }
    const QString zone = m.captured(7);
    if (zone.isEmpty())
        return result;
    int offset = 0; // minutes east of UTC
    if (zone != u"Z") {
        const QString digits = zone.mid(1).remove(u':');
        // "-05:30" gives digits "0530", so 5*60+30 = 330, negated to -330; "+09" gives 540.
        offset = digits.left(2).toInt() * 60 + (digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0);
        if (zone.startsWith(u'-'))
            offset = -offset;
    }
    // "10:00:00Z" has offset 0, so 540 minutes are added and the time becomes 19:00:00; a "+09:00"
    // text is kept as read.
    if (offset != kGoogleZoneMinutes) {
        result += COleDateTimeSpan(0, 0, kGoogleZoneMinutes - offset, 0);
        // Back to a whole second, as every stored date is.
        result = COleDateTime(result.GetYear(), result.GetMonth(), result.GetDay(), result.GetHour(),
                              result.GetMinute(), result.GetSecond());
    }
    return result;
}

QString FormatRecurrenceUntil(const COleDateTime& lastDay, bool allDay)
{
    if (allDay)
        return DatePart(lastDay).remove(u'-');
    // 23:59:59 at +09:00 is 14:59:59 UTC of the same day.
    const COleDateTime utc(lastDay.GetYear(), lastDay.GetMonth(), lastDay.GetDay(), 23 - kGoogleZoneMinutes / 60,
                           59, 59);
    return FormatGoogleDateTime(utc, true, GoogleTimeBasicUtc);
}

QString GoogleLocalTimeZoneId()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // The fallback also covers a system id that QTimeZone does not recognise.
    if (id.isEmpty() || !QTimeZone(id).isValid())
        return QStringLiteral("Asia/Seoul");
    return QString::fromLatin1(id);
}

COleDateTime ParseRecurrenceDateTime(const QString& value, const QString& tzid)
{
    const QString text = value.trimmed();
    // A "Z" value is converted by ParseGoogleDateTime itself; with no tzid, a value without a zone
    // is taken as a +09:00 clock time.
    if (text.endsWith(u'Z') || tzid.isEmpty())
        return ParseGoogleDateTime(text);
    const COleDateTime clock = ParseGoogleDateTime(text);
    const QTimeZone zone(tzid.toLatin1());
    // An unreadable value, a null date or an unknown zone returns the plain parse unchanged.
    if (clock.GetStatus() != COleDateTime::valid || clock.m_dt < 1.0 || !zone.isValid())
        return clock;
    const QDateTime there(QDate(clock.GetYear(), clock.GetMonth(), clock.GetDay()),
                          QTime(clock.GetHour(), clock.GetMinute(), clock.GetSecond()), zone);
    const QDateTime here = there.toOffsetFromUtc(kGoogleZoneMinutes * 60);
    return COleDateTime(here.date().year(), here.date().month(), here.date().day(), here.time().hour(),
                        here.time().minute(), here.time().second());
}

QString FormatUtcBasic(const COleDateTime& local)
{
    // 08:00:00 local becomes 23:00:00 of the previous day; rebuilding from the fields drops the
    // sub-second rest of the subtraction.
    COleDateTime utc = local - COleDateTimeSpan(0, 0, kGoogleZoneMinutes, 0);
    utc = COleDateTime(utc.GetYear(), utc.GetMonth(), utc.GetDay(), utc.GetHour(), utc.GetMinute(), utc.GetSecond());
    return FormatGoogleDateTime(utc, true, GoogleTimeBasicUtc);
}

bool IsSameSecond(const COleDateTime& a, const COleDateTime& b)
{
    // m_dt counts days, so the difference is scaled to seconds and must stay under half a second.
    return std::fabs(a.m_dt - b.m_dt) * 86400.0 < 0.5;
}

bool ContainsSameSecond(const QList<COleDateTime>& list, const COleDateTime& t)
{
    for (const COleDateTime& d : list)
        if (IsSameSecond(d, t))
            return true;
    return false;
}
