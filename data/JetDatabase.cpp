#include "data/JetDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <mdbtools.h>


struct CJetDatabase::Handle
{
    MdbHandle* mdb = nullptr;
};

namespace {

// Bound text values (texts, memos, numbers as text) are cut at this size by
// libmdb; a longer value is refused rather than taken in part.
constexpr size_t kJetBindSize = 1 << 20;
// Jet pages are 2 KiB (Jet 3) or 4 KiB (Jet 4 and later); a data page holds
// at most this many rows.
constexpr qint64 kJetRowsPerPage = 512;

QString JetVersionName(guint32 version)
{
    switch (version) {
    case MDB_VER_JET3: return QStringLiteral("JET3");
    case MDB_VER_JET4: return QStringLiteral("JET4");
    case MDB_VER_ACCDB_2007: return QStringLiteral("ACE12");
    case MDB_VER_ACCDB_2010: return QStringLiteral("ACE14");
    case MDB_VER_ACCDB_2013: return QStringLiteral("ACE15");
    case MDB_VER_ACCDB_2016: return QStringLiteral("ACE16");
    case MDB_VER_ACCDB_2019: return QStringLiteral("ACE17");
    default: return QString();
    }
}

bool JetIsSystemName(const QString& name)
{
    return name.startsWith(QLatin1StringView("MSys"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1StringView("~"));
}

} // namespace

CRowSource::~CRowSource() = default;

namespace {

std::mutex& JetOpenerMutex()
{
    static std::mutex mutex;
    return mutex;
}

RowSourceOpener& JetOpener()
{
    static RowSourceOpener opener;
    return opener;
}

} // namespace

std::unique_ptr<CRowSource> OpenRowSource(const QString& path, QString& reason)
{
    RowSourceOpener opener;
    {
        std::lock_guard<std::mutex> lock(JetOpenerMutex());
        opener = JetOpener();
    }
    if (opener)
        return opener(path, reason);
    auto jet = std::make_unique<CJetDatabase>();
    if (!jet->Open(path)) {
        reason = jet->GetError();
        return nullptr;
    }
    return jet;
}

void SetRowSourceOpener(RowSourceOpener opener)
{
    std::lock_guard<std::mutex> lock(JetOpenerMutex());
    JetOpener() = std::move(opener);
}

CJetDatabase::~CJetDatabase()
{
    Close();
}

bool CJetDatabase::HasJetSignature(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(19);
    return head.size() == 19 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

bool CJetDatabase::Open(const QString& path)
{
    Close();
    m_path = path;
    m_error.clear();
    if (!HasJetSignature(path)) {
        m_error = QStringLiteral("not a Jet file");
        return false;
    }
    m_fileSize = QFileInfo(path).size();
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) {
        m_error = QStringLiteral("damaged or unknown Jet file");
        return false;
    }
    if (JetVersionName(mdb->f->jet_version).isEmpty()) {
        mdb_close(mdb);
        m_error = QStringLiteral("unknown Jet version");
        return false;
    }
    // A Jet file is whole pages; anything else was cut short.
    if (mdb->fmt->pg_size <= 0 || m_fileSize % mdb->fmt->pg_size != 0) {
        mdb_close(mdb);
        m_error = QStringLiteral("the file is cut short");
        return false;
    }
    if (mdb->f->jet_version == MDB_VER_JET3) {
        // Jet 3 keeps text in a Windows code page. libmdb takes it from the
        // environment; the file's own sort order names it where it can.
        const guint16 page = mdb->f->code_page;
        const QByteArray charset = page == 0 || page == 949 ? QByteArray("CP949") : "CP" + QByteArray::number(page);
        const char* current = std::getenv("MDB_JET3_CHARSET");
        if (!current || charset != current)
            ::setenv("MDB_JET3_CHARSET", charset.constData(), 1);
        mdb_iconv_close(mdb);
        mdb_iconv_init(mdb);
    }
    mdb_set_bind_size(mdb, kJetBindSize);
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        m_error = QStringLiteral("the table catalogue cannot be read");
        return false;
    }
    m_handle = new Handle{mdb};
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (!JetIsSystemName(name))
            m_tables << name;
    }
    return true;
}

void CJetDatabase::Close()
{
    if (m_handle) {
        mdb_close(m_handle->mdb);
        delete m_handle;
        m_handle = nullptr;
    }
    m_tables.clear();
}

QString CJetDatabase::GetVersionText() const
{
    return m_handle ? JetVersionName(m_handle->mdb->f->jet_version) : QString();
}

QStringList CJetDatabase::GetTableNames()
{
    return m_tables;
}

CQDRecordsetPtr CJetDatabase::ReadTable(const QString& name)
{
    m_error.clear();
    if (!m_handle) {
        m_error = QStringLiteral("not open");
        return nullptr;
    }
    MdbHandle* mdb = m_handle->mdb;
    MdbCatalogEntry* entry = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog && !entry; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
            entry = e;
    }
    if (!entry) {
        m_error = QStringLiteral("no table [") + name + u']';
        return nullptr;
    }
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) {
        m_error = QStringLiteral("the definition of table [") + name + QStringLiteral("] cannot be read");
        return nullptr;
    }
    if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS
        || !table->columns || table->columns->len != table->num_cols) {
        mdb_free_tabledef(table);
        m_error = QStringLiteral("the columns of table [") + name + QStringLiteral("] cannot be read");
        return nullptr;
    }
    mdb_rewind_table(table);

    const int columns = int(table->num_cols);
    QStringList names;
    std::vector<MdbColumn*> cols(size_t(columns), nullptr);
    std::vector<std::unique_ptr<char[]>> buffers;
    buffers.resize(size_t(columns));
    std::vector<int> lengths(size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        cols[size_t(c)] = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        names << QString::fromUtf8(cols[size_t(c)]->name);
        // Not cleared: libmdb writes each value with its length.
        buffers[size_t(c)].reset(new char[kJetBindSize + 1]);
        mdb_bind_column(table, c + 1, buffers[size_t(c)].get(), &lengths[size_t(c)]);
    }

    // A damaged page chain could hand out rows for ever: no file holds more
    // rows than its pages can.
    const qint64 rowLimit = (m_fileSize / 2048 + 1) * kJetRowsPerPage;
    std::deque<CSqlValue> values;
    qint64 rows = 0;
    bool ok = true;
    while (ok && mdb_fetch_row(table)) {
        if (++rows > rowLimit) {
            m_error = QStringLiteral("the page chain of table [") + name + QStringLiteral("] loops");
            ok = false;
            break;
        }
        for (int c = 0; c < columns && ok; ++c) {
            MdbColumn* col = cols[size_t(c)];
            const int len = lengths[size_t(c)];
            const char* bound = buffers[size_t(c)].get();
            if (len < 0 || size_t(len) >= kJetBindSize) {
                m_error = QStringLiteral("a value of table [") + name + QStringLiteral("] column [")
                          + names.at(c) + QStringLiteral("] is too long");
                ok = false;
                break;
            }
            if (len == 0 && col->col_type != MDB_BOOL) {
                values.emplace_back();
                continue;
            }
            const auto raw = [&](int size) -> bool {
                return col->cur_value_start >= 0 && col->cur_value_start + size <= MDB_PGSIZE
                       && col->cur_value_len >= size;
            };
            switch (col->col_type) {
            case MDB_BOOL:
                values.emplace_back(qint64(len > 0 && bound[0] == '1' ? 1 : 0));
                break;
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
                values.emplace_back(QByteArray(bound, len).toLongLong());
                break;
            case MDB_MONEY:
                values.emplace_back(QByteArray(bound, len).toDouble());
                break;
            case MDB_FLOAT:
                if (!raw(4)) {
                    ok = false;
                    break;
                }
                values.emplace_back(double(mdb_pg_get_single(mdb, col->cur_value_start)));
                break;
            case MDB_DOUBLE:
            case MDB_DATETIME:
                if (!raw(8)) {
                    ok = false;
                    break;
                }
                values.emplace_back(mdb_pg_get_double(mdb, col->cur_value_start));
                break;
            case MDB_OLE: {
                size_t size = 0;
                void* data = mdb_ole_read_full(mdb, col, &size);
                values.emplace_back(data ? QByteArray(static_cast<const char*>(data), qsizetype(size)) : QByteArray());
                std::free(data);
                break;
            }
            case MDB_BINARY:
                values.emplace_back(QByteArray(bound, len));
                break;
            default:
                // Texts, memos, replication ids and numerics as text.
                values.emplace_back(QString::fromUtf8(bound, len));
                break;
            }
            if (!ok && m_error.isEmpty())
                m_error = QStringLiteral("a value of table [") + name + QStringLiteral("] column [") + names.at(c)
                          + QStringLiteral("] lies past its page");
        }
    }
    mdb_free_tabledef(table);
    if (!ok)
        return nullptr;
    auto rs = std::make_shared<CQDRecordset>();
    rs->Assign(names, std::move(values));
    return rs;
}
