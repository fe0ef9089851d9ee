#pragma once
// One appointment of the grid or of an all-day strip: its rectangle, times,
// texts, the host's data value, and its drawing.
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QColor;

class CSubCell
{
public:
    CSubCell();

    // Stores the text and wraps it again for the current width when it
    // differs from the stored subject.
    void SetSubject(const QString& text);
    const QString& Subject() const { return m_subject; }

    // Wraps the subject for width w (see SubCell.cpp); widths below 12 and
    // the width already wrapped for are ignored.
    void Wrap(int width);
    int LineCount() const { return m_lines.size(); }
    const QStringList& Lines() const { return m_lines; }
    int LineHeight() const;

    // Draws the item into rect with the frame colour frame.
    void Draw(QPainter& painter, const QRect& rect, const QColor& frame);

    static QFont ItemFont();

    // Position, in body coordinates (grid) or strip client coordinates.
    int left = 0, top = 0, right = 0, bottom = 0;
    QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
    bool Contains(int x, int y) const { return left < x && x < right && top < y && y < bottom; }

    int firstSlot = -1;
    int lastSlot = -1;
    int lane = -1;
    QString content;
    double begin = 0.0;
    double end = 0.0;
    qint32 data = 0;
    bool selected = false;
    bool allDay = false;
    qint16 alarm = 0;
    int homeSlot = -1;
    // Tells this item from a later one that took over its index.
    quint64 serial = 0;

private:
    void Rewrap(int width);

    QString m_subject;
    // What of the subject can show (ShownText): wrapped and drawn in its place.
    QString m_shown;
    QStringList m_lines;
    int m_wrapWidth = 0;
};
