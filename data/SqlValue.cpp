/*
 * Implements CSqlValue's date rule and its conversions between storage classes. A thread-local
 * counter, raised and lowered by each CKeepStoredDates, decides whether dates pass unrounded.
 * NormalizeToSeconds is applied first either way, so an invalid date always ends up as NULL.
 */
#include "data/SqlValue.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// A count, not a flag, so that nested guards work: the inner one's destructor leaves the outer one
// active.
thread_local int g_keepStoredDates = 0;

} // namespace

CKeepStoredDates::CKeepStoredDates()
{
    ++g_keepStoredDates;
}

CKeepStoredDates::~CKeepStoredDates()
{
    --g_keepStoredDates;
}

bool CKeepStoredDates::Active()
{
    return g_keepStoredDates > 0;
}

CSqlValue::CSqlValue(const COleDateTime& date)
{
    const COleDateTime whole = NormalizeToSeconds(date);
    if (whole.GetStatus() != COleDateTime::valid)
        return; // stays NULL
    m_value = CKeepStoredDates::Active() ? date.m_dt : whole.m_dt;
}

namespace {

qint64 RoundToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // Half to even, like the variant conversion the readers were written for.
    const double r = std::nearbyint(value);
    // 9.2233720368547758e18 is 2^63, one past the largest qint64, and the cast would be undefined
    // from there on, so the result is clamped. With the default rounding mode, nearbyint turns 2.5
    // into 2 and 3.5 into 4.
    if (r >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (r <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

} // namespace

qint64 CSqlValue::ToInt64() const
{
    switch (GetType()) {
    case Integer:
        return IntegerValue();
    case Real:
        return RoundToInt64(RealValue());
    case Text: {
        const QString t = TextValue().trimmed();
        bool ok = false;
        // "12" reads as 12, " 3.5 " as 4 (trimmed, then parsed as a real and rounded), and "abc"
        // as 0.
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        const double d = t.toDouble(&ok); // QString's parsers use the C locale
        return ok ? RoundToInt64(d) : 0;
    }
    default:
        return 0;
    }
}

double CSqlValue::ToDouble() const
{
    switch (GetType()) {
    case Integer:
        return static_cast<double>(IntegerValue());
    case Real:
        return RealValue();
    case Text: {
        bool ok = false;
        const double d = TextValue().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

QString CSqlValue::ToString() const
{
    switch (GetType()) {
    case Integer:
        return QString::number(IntegerValue());
    case Real:
        return QString::number(RealValue(), 'g', QLocale::FloatingPointShortest);
    case Text:
        return TextValue();
    case Blob:
        return QString::fromUtf8(BlobValue());
    default:
        return QString();
    }
}

QByteArray CSqlValue::ToBlob() const
{
    switch (GetType()) {
    case Blob:
        return BlobValue();
    case Text:
        return TextValue().toUtf8();
    case Null:
        return QByteArray();
    default:
        return ToString().toUtf8();
    }
}

COleDateTime CSqlValue::ToDate() const
{
    double days = 0.0;
    switch (GetType()) {
    case Integer:
        days = static_cast<double>(IntegerValue());
        break;
    case Real:
        days = RealValue();
        break;
    default: {
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        return invalid;
    }
    }
    const COleDateTime whole = NormalizeToSeconds(COleDateTime(days));
    // The unrounded date is returned only when the rounded one is valid, so an out-of-range number
    // gives the same invalid date in both modes.
    return CKeepStoredDates::Active() && whole.GetStatus() == COleDateTime::valid ? COleDateTime(days) : whole;
}
