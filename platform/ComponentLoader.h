#pragma once
// Creates components by class id from the libraries the registry store names
// (CComponentRegistry), and registers such libraries.
//
// A library is loaded only from an absolute path whose canonical form
// (realpath: "..", symlinks resolved) is a regular file inside the canonical
// program folder; it is opened by that canonical path (RTLD_NOW |
// RTLD_LOCAL) and stays loaded. Codes:
//   class id not registered            REGDB_E_CLASSNOTREG
//   relative, outside, not a file      E_ACCESSDENIED (nothing loaded)
//   missing file, dlopen failing       CO_E_DLLNOTFOUND
//   no DllCreateComponent              CO_E_ERRORINDLL
// and what the library's DllCreateComponent answers (CLASS_E_CLASSNOTAVAILABLE
// for a class it does not make, E_NOINTERFACE for another ABI version).
// Nothing is logged here: callers log the code and ErrorText().
#include <QRect>
#include <QString>

#include "platform/Component.h"

class QWidget;

class CComponentLoader
{
public:
    // Without a folder: GetProgramFolder().
    explicit CComponentLoader(QString programFolder = QString());

    HRESULT Create(const QString& classId, QWidget* parent, const QRect& rect, int controlId, IComponentSite* site,
                   IComponentEventSink* sink, IComponentObject** object, int abiVersion = kComponentAbiVersion);

    // Checks path as above; S_OK with the canonical path, E_ACCESSDENIED or
    // CO_E_DLLNOTFOUND.
    HRESULT CheckPath(const QString& path, QString* canonical);
    // Opens a checked library; nullptr (CO_E_DLLNOTFOUND) when dlopen fails.
    void* Open(const QString& path, HRESULT* code);

    // Why the last call failed ("" after a success).
    const QString& ErrorText() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
};

// Calls the library's DllRegisterServer (reg = 1) or DllUnregisterServer
// (reg = 0) after the same path checks: 1 when the export exists and answers
// a success code, else 0. *code gets the failure or the export's answer,
// *text the reason.
int RegisterServer(const QString& path, int reg, const QString& programFolder = QString(), HRESULT* code = nullptr,
                   QString* text = nullptr);
