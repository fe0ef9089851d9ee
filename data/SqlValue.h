#pragma once
// One value that travels between the program and SQLite: a bound parameter
// on the way in, a column of a materialised row on the way out.
//
// Dates become OLE date numbers here and nowhere else: a valid date is
// rounded to whole seconds (so a stored value compares equal to the same
// time written in any other way) and an invalid or null date is bound as
// NULL.
#include <QByteArray>
#include <QList>
#include <QString>

#include <concepts>
#include <variant>

#include "platform/OleDateTime.h"

class CSqlValue
{
public:
    enum Type { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

    CSqlValue() = default;
    CSqlValue(std::nullptr_t) {}
    template <std::integral T>
    CSqlValue(T value) : m_value(static_cast<qint64>(value)) {}
    CSqlValue(double value) : m_value(value) {}
    CSqlValue(float value) : m_value(static_cast<double>(value)) {}
    CSqlValue(const QString& value) : m_value(value) {}
    CSqlValue(QString&& value) : m_value(std::move(value)) {}
    CSqlValue(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    CSqlValue(const QByteArray& bytes) : m_value(bytes) {}
    CSqlValue(const COleDateTime& date);

    Type GetType() const { return static_cast<Type>(m_value.index()); }
    bool IsNull() const { return m_value.index() == Null; }

    // Conversions used by typed reads. NULL gives 0 / 0.0 / "" / empty.
    // A real read as an integer rounds to the nearest (half to even), a
    // numeric text reads as its number, any other text as 0.
    qint64 ToInt64() const;
    double ToDouble() const;
    QString ToString() const;
    QByteArray ToBlob() const;
    // A date from an INTEGER or REAL value, rounded to the second (as
    // stored while a CKeepStoredDates lives); any other storage class gives
    // an invalid date.
    COleDateTime ToDate() const;

    // Raw access for the statement layer.
    qint64 IntegerValue() const { return std::get<Integer>(m_value); }
    double RealValue() const { return std::get<Real>(m_value); }
    const QString& TextValue() const { return std::get<Text>(m_value); }
    const QByteArray& BlobValue() const { return std::get<Blob>(m_value); }

    bool operator==(const CSqlValue& other) const = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> m_value;
};

// Positional values for the "?" placeholders of one statement, in order.
using CSqlParams = QList<CSqlValue>;

// While one lives on a thread, dates go into values and come out of them
// as stored instead of moved to the whole second: rows brought across from
// another program's file keep the dates that file holds.
class CKeepStoredDates
{
public:
    CKeepStoredDates();
    ~CKeepStoredDates();
    CKeepStoredDates(const CKeepStoredDates&) = delete;
    CKeepStoredDates& operator=(const CKeepStoredDates&) = delete;
    static bool Active();
};
