/*
 * Loads control libraries by class id. Create looks up the library path in the registry store,
 * CheckPath canonicalizes it and requires a regular file inside the canonical program folder, Open
 * dlopens that canonical path, and the DllCreateComponent export makes the control. RegisterServer
 * runs the same checks and then calls the register or unregister export. m_error holds why the
 * last step failed.
 */
#include "platform/ComponentLoader.h"

#include "platform/ComponentRegistry.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

QString RealPath(const QString& path, int* error)
{
    // Fills error with errno when realpath fails and error is non-null; an empty result marks the
    // failure.
    const QByteArray native = QFile::encodeName(path);
    char buffer[PATH_MAX];
    if (!::realpath(native.constData(), buffer)) {
        if (error)
            *error = errno;
        return QString();
    }
    return QFile::decodeName(QByteArray(buffer));
}

} // namespace

CComponentLoader::CComponentLoader(QString programFolder)
    : m_folder(programFolder.isEmpty() ? GetProgramFolder() : std::move(programFolder))
{
}

HRESULT CComponentLoader::CheckPath(const QString& path, QString* canonical)
{
    m_error.clear();
    // A relative path is refused before anything on disk is touched.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        m_error = QStringLiteral("not an absolute path: ") + path;
        return E_ACCESSDENIED;
    }
    int error = 0;
    const QString real = RealPath(path, &error);
    if (real.isEmpty()) {
        m_error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        // Only a missing file or a missing folder on the way counts as not found; any other error,
        // such as EACCES or ELOOP, is a refusal.
        return error == ENOENT || error == ENOTDIR ? CO_E_DLLNOTFOUND : E_ACCESSDENIED;
    }
    // The folder is canonicalized as well, so a program folder reached through a symlink still
    // matches. The appended slash keeps "/opt/app2/x.so" from passing for the folder "/opt/app".
    const QString folder = RealPath(m_folder, nullptr);
    if (folder.isEmpty() || !real.startsWith(folder + u'/')) {
        m_error = real + QStringLiteral(" lies outside the program folder ") + m_folder;
        return E_ACCESSDENIED;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = real + QStringLiteral(" is not a regular file");
        return E_ACCESSDENIED;
    }
    if (canonical)
        *canonical = real;
    return S_OK;
}

void* CComponentLoader::Open(const QString& path, HRESULT* code)
{
    ::dlerror();
    // RTLD_NOW makes a library with an unresolved symbol fail here rather than at a later call.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        m_error = why ? QString::fromLocal8Bit(why) : path;
        if (code)
            *code = CO_E_DLLNOTFOUND;
    }
    return handle;
}

HRESULT CComponentLoader::Create(const QString& classId, QWidget* parent, const QRect& rect, int controlId,
                                 IComponentSite* site, IComponentEventSink* sink, IComponentObject** object,
                                 int abiVersion)
{
    // Set first, so the caller sees nullptr on every failure before the library answers.
    if (object)
        *object = nullptr;
    m_error.clear();
    const auto path = CComponentRegistry::Read(CComponentRegistry::InprocServerKey(classId));
    if (!path || path->isEmpty()) {
        m_error = QStringLiteral("class not registered: ") + classId;
        return REGDB_E_CLASSNOTREG;
    }
    QString real;
    HRESULT hr = CheckPath(*path, &real);
    if (Failed(hr))
        return hr;
    void* handle = Open(real, &hr);
    if (!handle)
        return hr;
    auto create = reinterpret_cast<PFN_DllCreateComponent>(::dlsym(handle, "DllCreateComponent"));
    if (!create) {
        m_error = real + QStringLiteral(" has no DllCreateComponent");
        return CO_E_ERRORINDLL;
    }
    const QByteArray id = classId.toLatin1();
    hr = create(abiVersion, id.constData(), parent, rect, controlId, site, sink, object);
    if (Failed(hr))
        m_error = QStringLiteral("DllCreateComponent answered 0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
    return hr;
}

int RegisterServer(const QString& path, int reg, const QString& programFolder, HRESULT* code, QString* text)
{
    CComponentLoader loader(programFolder);
    auto done = [&](HRESULT hr, int result) {
        if (code)
            *code = hr;
        if (text)
            *text = loader.ErrorText();
        return result;
    };
    QString real;
    HRESULT hr = loader.CheckPath(path, &real);
    if (Failed(hr))
        return done(hr, 0);
    void* handle = loader.Open(real, &hr);
    if (!handle)
        return done(hr, 0);
    const char* name = reg ? "DllRegisterServer" : "DllUnregisterServer";
    auto entry = reinterpret_cast<PFN_DllRegisterServer>(::dlsym(handle, name));
    // The loader leaves m_error unset for a missing export, so the reason is written here directly
    // instead of through done.
    if (!entry) {
        QString why = real + QStringLiteral(" has no ") + QLatin1String(name);
        if (text)
            *text = why;
        if (code)
            *code = CO_E_ERRORINDLL;
        return 0;
    }
    hr = entry();
    // S_FALSE is not a failure, so it still returns 1.
    return done(hr, Failed(hr) ? 0 : 1);
}
