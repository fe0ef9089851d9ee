#include "data/JetDatabase.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <mdbtools.h>

#include "platform/Isolation.h"

namespace {

// Bound text values (texts, memos, numbers as text) are cut at the bind
// size by libmdb; a longer value is refused rather than taken in part. Each
// column needs a buffer of that size, so a table of many columns gets a
// smaller one: the planner's tables (25 columns at most) keep 1 MiB.
constexpr size_t kJetBindSize = 1 << 20;
constexpr size_t kJetBindBudget = 32 << 20;

size_t JetBindSizeFor(int columns)
{
    return std::clamp(kJetBindBudget / size_t(std::max(columns, 1)), size_t(64) << 10, kJetBindSize);
}
// A row takes at least its 2-byte offset and 2 bytes of data, so a data
// page holds at most a quarter of its size in rows; a table that yields
// more rows than its pages can hold runs round a damaged page chain.
constexpr qint64 kJetMinRowBytes = 4;
// Values held at once for one table (about 50 bytes each): far above any
// planner's table, and a bound for what a damaged file can make us hold.
constexpr size_t kJetCellLimit = size_t(8) << 20;

bool JetKnownColumnType(int type)
{
    switch (type) {
    case MDB_BOOL: case MDB_BYTE: case MDB_INT: case MDB_LONGINT: case MDB_MONEY: case MDB_FLOAT:
    case MDB_DOUBLE: case MDB_DATETIME: case MDB_BINARY: case MDB_TEXT: case MDB_OLE: case MDB_MEMO:
    case MDB_REPID: case MDB_NUMERIC: case MDB_COMPLEX:
        return true;
    default:
        return false;
    }
}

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

namespace {

// Opens path with libmdb and reads its catalogue; the handle is the
// caller's to close. Runs in the isolated reader.
MdbHandle* JetOpenDirect(const QString& path, qint64 fileSize, QString& error)
{
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) {
        error = QStringLiteral("damaged or unknown Jet file");
        return nullptr;
    }
    if (JetVersionName(mdb->f->jet_version).isEmpty()) {
        mdb_close(mdb);
        error = QStringLiteral("unknown Jet version");
        return nullptr;
    }
    // A Jet file is whole pages; anything else was cut short.
    if (mdb->fmt->pg_size <= 0 || fileSize % mdb->fmt->pg_size != 0) {
        mdb_close(mdb);
        error = QStringLiteral("the file is cut short");
        return nullptr;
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
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        error = QStringLiteral("the table catalogue cannot be read");
        return nullptr;
    }
    return mdb;
}

QStringList JetUserTables(MdbHandle* mdb)
{
    QStringList tables;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (!JetIsSystemName(name))
            tables << name;
    }
    return tables;
}

// Reads every row of one table into names and values (names.size() values
// a row). Runs in the isolated reader.
bool JetReadDirect(MdbHandle* mdb, qint64 fileSize, const QString& name, QStringList& names,
                   std::deque<CSqlValue>& values, QString& error)
{
    MdbCatalogEntry* entry = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog && !entry; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
            entry = e;
    }
    if (!entry) {
        error = QStringLiteral("no table [") + name + u']';
        return false;
    }
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) {
        error = QStringLiteral("the definition of table [") + name + QStringLiteral("] cannot be read");
        return false;
    }
    if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS
        || !table->columns || table->columns->len != table->num_cols) {
        mdb_free_tabledef(table);
        error = QStringLiteral("the columns of table [") + name + QStringLiteral("] cannot be read");
        return false;
    }
    // libmdb ends a table quietly at a page it cannot read: every data page
    // the table's usage map names must lie inside the file.
    const qint64 pageCount = fileSize / mdb->fmt->pg_size;
    qint64 dataPages = 0;
    if (table->usage_map && table->map_sz > 0) {
        for (gint32 page = 0;;) {
            const gint32 next = mdb_map_find_next(mdb, table->usage_map, guint32(table->map_sz), guint32(page));
            if (next == 0)
                break;
            if (next < 0 || next <= page || next >= pageCount) {
                mdb_free_tabledef(table);
                error = QStringLiteral("the pages of table [") + name + QStringLiteral("] lie past the end of the file");
                return false;
            }
            page = next;
            ++dataPages;
        }
    }
    mdb_rewind_table(table);

    const int columns = int(table->num_cols);
    std::vector<MdbColumn*> cols(size_t(columns), nullptr);
    const size_t bindSize = JetBindSizeFor(columns);
    mdb_set_bind_size(mdb, bindSize);
    std::vector<std::unique_ptr<char[]>> buffers;
    buffers.resize(size_t(columns));
    std::vector<int> lengths(size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        cols[size_t(c)] = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        names << QString::fromUtf8(cols[size_t(c)]->name);
        if (!JetKnownColumnType(cols[size_t(c)]->col_type)) {
            mdb_free_tabledef(table);
            error = QStringLiteral("column [") + names.last() + QStringLiteral("] of table [") + name
                      + QStringLiteral("] is of an unknown type");
            return false;
        }
        // Not cleared: libmdb writes each value with its length.
        buffers[size_t(c)].reset(new char[bindSize + 1]);
        mdb_bind_column(table, c + 1, buffers[size_t(c)].get(), &lengths[size_t(c)]);
    }

    // A damaged page chain could hand out rows for ever: no file holds more
    // rows than its pages can.
    const qint64 rowLimit = dataPages * (mdb->fmt->pg_size / kJetMinRowBytes);
    qint64 rows = 0;
    bool ok = true;
    while (ok && mdb_fetch_row(table)) {
        if (++rows > rowLimit) {
            error = QStringLiteral("the page chain of table [") + name + QStringLiteral("] loops");
            ok = false;
            break;
        }
        if (values.size() + size_t(columns) > kJetCellLimit) {
            error = QStringLiteral("table [") + name + QStringLiteral("] holds more than can be read");
            ok = false;
            break;
        }
        for (int c = 0; c < columns && ok; ++c) {
            MdbColumn* col = cols[size_t(c)];
            const int len = lengths[size_t(c)];
            const char* bound = buffers[size_t(c)].get();
            if (len < 0 || size_t(len) + 1 >= bindSize) {
                error = QStringLiteral("a value of table [") + name + QStringLiteral("] column [")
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
            if (!ok && error.isEmpty())
                error = QStringLiteral("a value of table [") + name + QStringLiteral("] column [") + names.at(c)
                          + QStringLiteral("] lies past its page");
        }
    }
    mdb_free_tabledef(table);
    return ok;
}

// ---- the isolated reader ------------------------------------------------------
// libmdb has no defence against damaged files (some loop for ever or grow
// without bound inside the library), so every read runs in a child process
// and comes back as bytes.

constexpr quint32 kJetAnswerTag = 0x4A455431;
std::atomic<int> g_jetTimeoutMs{0};

IsolationLimits JetLimits(qint64 fileSize)
{
    IsolationLimits limits;
    const int fixed = g_jetTimeoutMs.load();
    // A minute, and a second more for every MiB of file, five minutes at
    // most: the reader holds up the start (or the merge) while it runs.
    limits.timeoutMs = fixed > 0 ? fixed : int(60000 + std::min<qint64>(fileSize >> 20, 240) * 1000);
    return limits;
}

void JetPutValue(QDataStream& out, const CSqlValue& v)
{
    out << quint8(v.GetType());
    switch (v.GetType()) {
    case CSqlValue::Null: break;
    case CSqlValue::Integer: out << v.IntegerValue(); break;
    case CSqlValue::Real: out << v.RealValue(); break;
    case CSqlValue::Text: out << v.TextValue(); break;
    case CSqlValue::Blob: out << v.BlobValue(); break;
    }
}

bool JetTakeValue(QDataStream& in, std::deque<CSqlValue>& values)
{
    quint8 type = 0;
    in >> type;
    switch (type) {
    case CSqlValue::Null: values.emplace_back(); break;
    case CSqlValue::Integer: { qint64 n = 0; in >> n; values.emplace_back(n); break; }
    case CSqlValue::Real: { double d = 0; in >> d; values.emplace_back(d); break; }
    case CSqlValue::Text: { QString t; in >> t; values.emplace_back(std::move(t)); break; }
    case CSqlValue::Blob: { QByteArray b; in >> b; values.emplace_back(b); break; }
    default: return false;
    }
    return in.status() == QDataStream::Ok;
}

// Runs one read of path in the child; the answer begins with the tag, the
// outcome and the reason.
bool JetAsk(const QString& path, qint64 fileSize, const std::function<bool(MdbHandle*, QDataStream&, QString&)>& read,
            QByteArray& answer, QString& error)
{
    const auto work = [&]() {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QString why;
        MdbHandle* mdb = JetOpenDirect(path, fileSize, why);
        QByteArray body;
        bool ok = mdb != nullptr;
        if (ok) {
            QDataStream bodyOut(&body, QIODevice::WriteOnly);
            ok = read(mdb, bodyOut, why);
            mdb_close(mdb);
        }
        out << kJetAnswerTag << ok << why;
        if (ok)
            bytes.append(body);
        return bytes;
    };
    QString failure;
    if (!RunIsolated(work, JetLimits(fileSize), answer, failure)) {
        error = QStringLiteral("damaged Jet file (") + failure + u')';
        return false;
    }
    QDataStream in(answer);
    quint32 tag = 0;
    bool ok = false;
    QString why;
    in >> tag >> ok >> why;
    if (in.status() != QDataStream::Ok || tag != kJetAnswerTag) {
        error = QStringLiteral("damaged Jet file (no answer from the reader)");
        return false;
    }
    if (!ok) {
        error = why;
        return false;
    }
    answer.remove(0, qsizetype(in.device()->pos()));
    return true;
}

} // namespace

bool CJetDatabase::Open(const QString& path)
{
    Close();
    m_path = path;
    m_error.clear();
    if (!HasJetSignature(path)) {
        m_error = QStringLiteral("not a Jet file");
        return false;
    }
    const qint64 fileSize = QFileInfo(path).size();
    // One child reads the catalogue and every table; each table comes back
    // as a block of its own, with its own outcome.
    const auto read = [fileSize](MdbHandle* mdb, QDataStream& out, QString&) {
        const QStringList tables = JetUserTables(mdb);
        out << JetVersionName(mdb->f->jet_version) << tables;
        for (const QString& table : tables) {
            QStringList names;
            std::deque<CSqlValue> values;
            QString why;
            const bool ok = JetReadDirect(mdb, fileSize, table, names, values, why);
            QByteArray block;
            {
                QDataStream blockOut(&block, QIODevice::WriteOnly);
                blockOut << ok << why;
                if (ok) {
                    blockOut << names << quint64(values.size());
                    for (const CSqlValue& v : values)
                        JetPutValue(blockOut, v);
                }
            }
            out << block;
        }
        return true;
    };
    QByteArray answer;
    if (!JetAsk(path, fileSize, read, answer, m_error))
        return false;
    QDataStream in(answer);
    in >> m_version >> m_tables;
    for (qsizetype i = 0; i < m_tables.size() && in.status() == QDataStream::Ok; ++i) {
        QByteArray block;
        in >> block;
        m_blocks.insert(m_tables.at(i).toLower(), block);
    }
    if (in.status() != QDataStream::Ok) {
        Close();
        m_error = QStringLiteral("damaged Jet file (a bad answer from the reader)");
        return false;
    }
    m_open = true;
    return true;
}

void CJetDatabase::Close()
{
    m_open = false;
    m_version.clear();
    m_tables.clear();
    m_blocks.clear();
}

QString CJetDatabase::GetVersionText() const
{
    return m_open ? m_version : QString();
}

QStringList CJetDatabase::GetTableNames()
{
    return m_tables;
}

CQDRecordsetPtr CJetDatabase::ReadTable(const QString& name)
{
    m_error.clear();
    if (!m_open) {
        m_error = QStringLiteral("not open");
        return nullptr;
    }
    const auto found = m_blocks.constFind(name.toLower());
    if (found == m_blocks.cend()) {
        m_error = QStringLiteral("no table [") + name + u']';
        return nullptr;
    }
    QDataStream in(*found);
    bool read = false;
    in >> read >> m_error;
    if (in.status() != QDataStream::Ok) {
        m_error = QStringLiteral("damaged Jet file (a bad answer from the reader)");
        return nullptr;
    }
    if (!read)
        return nullptr;
    QStringList names;
    quint64 count = 0;
    in >> names >> count;
    // Every value takes at least its type byte.
    bool ok = in.status() == QDataStream::Ok && !names.isEmpty() && count <= quint64(found->size())
              && count % quint64(names.size()) == 0;
    std::deque<CSqlValue> values;
    for (quint64 i = 0; ok && i < count; ++i)
        ok = JetTakeValue(in, values);
    if (!ok) {
        m_error = QStringLiteral("damaged Jet file (a bad answer from the reader)");
        return nullptr;
    }
    auto rs = std::make_shared<CQDRecordset>();
    rs->Assign(names, std::move(values));
    return rs;
}

void CJetDatabase::SetReadTimeout(int ms)
{
    g_jetTimeoutMs = ms;
}
