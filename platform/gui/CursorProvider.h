#pragma once
// Where the mouse is and who holds it. Widgets that follow the mouse on a
// timer (tips, hover tracking) ask this object instead of QCursor, so tests
// can move a fake cursor.
#include <QPoint>

class QWidget;

class CCursorProvider
{
public:
    virtual ~CCursorProvider();

    // The cursor position in global (screen) coordinates.
    virtual QPoint Pos() const;
    // The widget that holds the mouse grab, or nullptr.
    virtual QWidget* MouseGrabber() const;

    // The installed provider (the system one until Install is called).
    static CCursorProvider& Current();
    // Installs provider (not owned); nullptr puts the system provider back.
    static void Install(CCursorProvider* provider);
};

// A provider whose answers tests set.
class CFakeCursorProvider : public CCursorProvider
{
public:
    QPoint Pos() const override { return m_pos; }
    QWidget* MouseGrabber() const override { return m_grabber; }

    void SetPos(const QPoint& pos) { m_pos = pos; }
    void SetMouseGrabber(QWidget* grabber) { m_grabber = grabber; }

private:
    QPoint m_pos;
    QWidget* m_grabber = nullptr;
};
