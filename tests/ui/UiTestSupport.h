#pragma once
// Shared by the widget-kit tests: the probe atlas in a skin context, a widget
// that records the messages it receives, and pixel helpers.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/Ids.h"
#include "platform/MessageTarget.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"

namespace uitest {

// The probe atlas (every state cell one flat colour of its own), loaded once.
inline CSkinAtlas& ProbeAtlas()
{
    static CSkinAtlas* atlas = [] {
        auto* a = new CSkinAtlas;
        const QString path = QCoreApplication::applicationDirPath() + u'/' +
                             QLatin1String(CSkinAtlas::kProbeFileName);
        if (!a->LoadFile(path))
            ADD_FAILURE() << "probe atlas not loaded: " << a->ErrorText().toStdString();
        return a;
    }();
    return *atlas;
}

// The program's own atlas (for screenshots).
inline CSkinAtlas& RealAtlas()
{
    static CSkinAtlas* atlas = [] {
        auto* a = new CSkinAtlas;
        if (!a->LoadBuiltIn())
            ADD_FAILURE() << "built-in atlas not loaded";
        return a;
    }();
    return *atlas;
}

// Installs a skin context on an atlas for the lifetime of the object.
class ScopedSkin
{
public:
    explicit ScopedSkin(CSkinAtlas& atlas, int frameIndex = -1)
        : m_context(&atlas)
    {
        if (frameIndex >= 0)
            m_context.SetFrameColorIndex(frameIndex);
        CSkinContext::Install(&m_context);
    }
    ~ScopedSkin() { CSkinContext::Install(nullptr); }
    CSkinContext& Context() { return m_context; }

private:
    CSkinContext m_context;
};

// A window that records every message sent or posted to it.
class CRecordingWidget : public QWidget, public CMessageTarget
{
public:
    struct Message
    {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        QString text; // UM_EDIT_RETURN: the text lParam pointed at
    };

    explicit CRecordingWidget(QWidget* parent = nullptr)
        : QWidget(parent)
        , CMessageTarget(this)
    {
    }

    QList<Message> messages;

    QList<Message> Of(UINT msg) const
    {
        QList<Message> found;
        for (const Message& m : messages)
            if (m.msg == msg)
                found.append(m);
        return found;
    }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        Message m{msg, wParam, lParam, QString()};
        if (msg == UM_EDIT_RETURN && lParam)
            m.text = *reinterpret_cast<const QString*>(lParam);
        messages.append(m);
        return 0;
    }
};

// Same pixels, whatever the rectangles the regions were built from.
inline bool SameRegion(const QRegion& a, const QRegion& b)
{
    return (a ^ b).isEmpty();
}

inline QRgb PixelAt(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixel(x, y);
}

// Shows the window and waits until it is exposed and active.
inline bool ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
}

inline std::string Rgb(QRgb c)
{
    return "(" + std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c)) + ")";
}

} // namespace uitest
