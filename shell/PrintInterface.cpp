#include "shell/PrintInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>

#include "common/LogWriter.h"
#include "platform/Paths.h"

IPrintInterface::IPrintInterface(const QString& folder)
{
    QString dir = folder.isEmpty() ? GetProgramFolder() : folder;
    if (!dir.endsWith('/'))
        dir += '/';
    const QString path = QFileInfo(dir + LibraryFileName()).absoluteFilePath();
    m_path = path;
    // An installation without the print library is a normal one (printing
    // is then off): one Warning line, and the loader is not asked at all, so
    // it cannot go looking for other names in other folders.
    if (!QFileInfo::exists(path)) {
        m_missing = true;
        theLog.LogW("IPrintInterface::IPrintInterface", __LINE__, 2,
                    QStringLiteral("Print library not found [%1]").arg(path));
        return;
    }
    auto library = std::make_unique<QLibrary>(path);
    // Everything is resolved at load, so a library with a missing
    // dependency fails here rather than in the middle of a print.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (library->load()) {
        m_module = std::move(library);
        return;
    }
    int code = ENOEXEC;
    QFile probe(path);
    errno = 0;
    if (!probe.open(QIODevice::ReadOnly))
        code = errno ? errno : EACCES;
    theLog.Log("IPrintInterface::IPrintInterface", __LINE__, 3, "ErrorCode [%d]", code);
    theLog.LogW("IPrintInterface::IPrintInterface", __LINE__, 3, library->errorString());
}

IPrintInterface::~IPrintInterface()
{
    Release();
}

bool IPrintInterface::IsLoaded() const
{
    return m_module != nullptr;
}

BOOL IPrintInterface::Bind()
{
    if (!m_module)
        return FALSE;
    m_print = reinterpret_cast<QDPrintPrintFunc>(m_module->resolve("Print"));
    m_preview = reinterpret_cast<QDPrintPreviewFunc>(m_module->resolve("Preview"));
    m_insertData = reinterpret_cast<QDPrintInsertDataFunc>(m_module->resolve("InsertData"));
    m_registerCallback = reinterpret_cast<QDPrintRegisterCallbackFunc>(m_module->resolve("RegisterCallback"));
    m_registerCallbackByType =
        reinterpret_cast<QDPrintRegisterCallbackByTypeFunc>(m_module->resolve("RegisterCallbackByType"));
    if (m_registerCallback)
        m_registerCallback(&PrintDataCallback);
    if (m_registerCallbackByType)
        m_registerCallbackByType(&PrintDataByTypeCallback);
    return (m_print && m_preview && m_insertData && m_registerCallback) ? TRUE : FALSE;
}

int IPrintInterface::Print(QWidget* parentWindow)
{
    if (m_print)
        m_print(parentWindow);
    return -1;
}

int IPrintInterface::Preview(QWidget* parentWindow)
{
    if (m_preview)
        m_preview(parentWindow);
    return -1;
}

void IPrintInterface::Release()
{
    m_print = nullptr;
    m_preview = nullptr;
    m_insertData = nullptr;
    m_registerCallback = nullptr;
    m_registerCallbackByType = nullptr;
    if (m_module) {
        m_module->unload();
        m_module.reset();
    }
}
