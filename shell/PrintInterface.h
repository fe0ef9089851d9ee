#pragma once
// The planner's binding to the print library: loads libQDPrint.so from the
// program folder by absolute path, resolves its exports and registers the
// two data callbacks. An unbound object does nothing when asked to print.
#include <QString>

#include <memory>

#include "platform/PrintExports.h"

class QLibrary;
class QWidget;

class IPrintInterface
{
public:
    // Loads exactly <folder>/libQDPrint.so (folder: the program folder by
    // default), once, by its absolute path. A missing file is one Warning
    // line naming the path; a file that cannot be loaded is logged as an
    // error ("ErrorCode [%d]" with the load's errno, then the loader's
    // text). Either leaves the object unbound.
    explicit IPrintInterface(const QString& folder = QString());
    virtual ~IPrintInterface();
    IPrintInterface(const IPrintInterface&) = delete;
    IPrintInterface& operator=(const IPrintInterface&) = delete;

    static const char* LibraryFileName() { return "libQDPrint.so"; }

    // Resolves the exports and registers the callbacks that were found.
    // TRUE only when Print, Preview, InsertData and RegisterCallback exist.
    BOOL Bind();
    // Run the library's print or preview with parentWindow; -1 always.
    int Print(QWidget* parentWindow);
    int Preview(QWidget* parentWindow);
    // Unloads the library and forgets the exports.
    void Release();

    bool IsLoaded() const;
    // No library file was there to load.
    bool IsMissing() const { return m_missing; }
    // Whether the print and the preview export were found.
    bool CanPrint() const { return m_print != nullptr; }
    bool CanPreview() const { return m_preview != nullptr; }
    // The library file asked for.
    QString LibraryPath() const { return m_path; }

private:
    QDPrintPrintFunc m_print = nullptr;
    QDPrintPreviewFunc m_preview = nullptr;
    QDPrintInsertDataFunc m_insertData = nullptr;
    QDPrintRegisterCallbackFunc m_registerCallback = nullptr;
    QDPrintRegisterCallbackByTypeFunc m_registerCallbackByType = nullptr;
    std::unique_ptr<QLibrary> m_module;
    QString m_path;
    bool m_missing = false;
};

// The callbacks the binding registers (defined with the row builders).
extern "C" int PrintDataCallback(int type, long startDay, long endDay, int* columns, QStringList* cells, BOOL all,
                                 QString* group);
extern "C" int PrintDataByTypeCallback(int type, void** list, COleDateTime start, COleDateTime end);
