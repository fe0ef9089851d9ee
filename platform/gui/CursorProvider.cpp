/*
 * Serves cursor queries from the installed provider, or else from a static system provider that
 * asks QCursor and QWidget directly.
 */
#include "platform/gui/CursorProvider.h"

#include <QCursor>
#include <QWidget>

namespace {
CCursorProvider g_systemProvider;
CCursorProvider* g_installed = nullptr;
} // namespace

CCursorProvider::~CCursorProvider() = default;

QPoint CCursorProvider::Pos() const
{
    return QCursor::pos();
}

QWidget* CCursorProvider::MouseGrabber() const
{
    return QWidget::mouseGrabber();
}

CCursorProvider& CCursorProvider::Current()
{
    return g_installed ? *g_installed : g_systemProvider;
}

void CCursorProvider::Install(CCursorProvider* provider)
{
    // The pointer is stored without ownership, so the caller keeps it alive while it is installed.
    g_installed = provider;
}
