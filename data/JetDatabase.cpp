#include "data/JetDatabase.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <tuple>
#include <mutex>
#include <vector>

#include <iconv.h>
#include <mdbtools.h>

#include "common/LogWriter.h"
#include "data/WindowsValueForms.h"
#include "platform/Isolation.h"
#include "platform/Paths.h"

namespace {

// A row takes at least its 2-byte offset and 2 bytes of data, so a data
// page holds at most a quarter of its size in rows; a table that yields
// more rows than its pages can hold runs round a damaged page chain.
constexpr qint64 kJetMinRowBytes = 4;
// Values held at once for one table: far above any planner's table, and a
// bound for what a damaged file can make us hold.
constexpr quint64 kJetCellLimit = quint64(8) << 20;
// What one read may write in all (into a private file), and one long value
// of it. The reading child may add 1 GiB to its space and holds a memo up
// to three times while it converts it, so a value above a quarter of that
// is refused with its row named.
constexpr qint64 kJetDefaultBudget = qint64(8) << 30;
constexpr qint64 kJetValueLimit = qint64(256) << 20;
// The row offsets of a page keep their flags in the top bits; libmdb
// steps over a row whose deleted bit is set.
constexpr int kJetOffsetMask = 0x1fff;
constexpr int kJetDeletedRow = 0x4000;

ForeignColumnKind JetColumnKind(const MdbColumn* col)
{
    switch (col->col_type) {
    case MDB_BOOL: return ForeignColumnKind::Boolean;
    case MDB_BYTE: return ForeignColumnKind::Byte;
    case MDB_INT: return ForeignColumnKind::Integer;
    case MDB_LONGINT: return ForeignColumnKind::Long;
    case MDB_MONEY: return ForeignColumnKind::Currency;
    case MDB_FLOAT: return ForeignColumnKind::Single;
    case MDB_DOUBLE: return ForeignColumnKind::Double;
    case MDB_DATETIME: return ForeignColumnKind::Date;
    case MDB_BINARY: return ForeignColumnKind::Binary;
    case MDB_TEXT: return ForeignColumnKind::Text;
    case MDB_OLE: return ForeignColumnKind::LongBinary;
    case MDB_MEMO: return ForeignColumnKind::Memo;
    case MDB_REPID: return ForeignColumnKind::ReplicationId;
    case MDB_NUMERIC: return ForeignColumnKind::Numeric;
    default:
        // Attachment and multi-value columns (complex), "Date/Time
        // Extended" and whatever else libmdb has no reader for.
        return ForeignColumnKind::Unsupported;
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

quint32 JetGet32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

int JetGet16(const unsigned char* p)
{
    return int(p[0]) | int(p[1]) << 8;
}

} // namespace

CRowSource::~CRowSource() = default;

QList<ForeignColumnKind> CRowSource::GetColumnKinds(const QString&)
{
    return {};
}

ForeignFault CRowSource::GetFault() const
{
    return ForeignFault::Make(ForeignFault::Damaged, GetError());
}

QStringList CRowSource::GetColumnNames(const QString& name)
{
    QStringList names;
    if (CQDRecordsetPtr rs = ReadTable(name)) {
        for (int c = 0; c < rs->GetColumnCount(); ++c)
            names << rs->GetColumnName(c);
    }
    return names;
}

bool CRowSource::ForEachRow(const QString& name, const RowVisitor& visit)
{
    CQDRecordsetPtr rs = ReadTable(name);
    if (!rs)
        return false;
    std::vector<CSqlValue> row(static_cast<size_t>(rs->GetColumnCount()));
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        for (int c = 0; c < rs->GetColumnCount(); ++c)
            row[size_t(c)] = rs->GetValueAt(c);
        if (!visit(row))
            return false;
    }
    return true;
}

qint64 CRowSource::GetMarkedTexts(const QString&) const
{
    return 0;
}

QSet<quint64> CRowSource::GetTextsReadBothWays(const QString&) const
{
    return {};
}

QString ForeignFault::LogText() const
{
    QString text = detail;
    if (!table.isEmpty())
        text += QStringLiteral(" (table [") + table + u']';
    if (!column.isEmpty())
        text += QStringLiteral(", column [") + column + u']';
    if (!rowKey.isEmpty())
        text += QStringLiteral(", row [") + rowKey + u']';
    if (!table.isEmpty())
        text += u')';
    return text;
}

QString ForeignRowNeighbours(const QStringList& columns, const QString& column)
{
    QStringList others;
    for (const QString& c : columns) {
        if (c != column)
            others << u'[' + c + u']';
    }
    if (others.isEmpty())
        return QString();
    return QStringLiteral("; the other variable-length values of the row, which a moved column offset changes "
                          "with it: ")
           + others.join(QStringLiteral(", "));
}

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

std::unique_ptr<CRowSource> OpenRowSource(const QString& path, ForeignFault& fault)
{
    RowSourceOpener opener;
    {
        std::lock_guard<std::mutex> lock(JetOpenerMutex());
        opener = JetOpener();
    }
    if (opener)
        return opener(path, fault);
    auto jet = std::make_unique<CJetDatabase>();
    if (!jet->Open(path)) {
        fault = jet->GetFault();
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

// ---- reading, in the isolated reader --------------------------------------------

// The iconv name of a Windows code page number.
QByteArray JetCodePageCharset(int page)
{
    switch (page) {
    case 0: // no code page named: Korean Windows wrote it
    case 949: return QByteArrayLiteral("CP949");
    case 65001: return QByteArrayLiteral("UTF-8");
    case 20127: return QByteArrayLiteral("ASCII");
    case 20866: return QByteArrayLiteral("KOI8-R");
    case 21866: return QByteArrayLiteral("KOI8-U");
    case 51949: return QByteArrayLiteral("EUC-KR");
    default: break;
    }
    if (page >= 28591 && page <= 28606)
        return "ISO-8859-" + QByteArray::number(page - 28590);
    return "CP" + QByteArray::number(page);
}

struct JetReader
{
    MdbHandle* mdb = nullptr;
    qint64 pageCount = 0;
    bool jet3 = false;
    // Jet 3 text: the file's code page to UTF-8.
    iconv_t codePage = iconv_t(-1);
    qint64 budget = kJetDefaultBudget;
    QStringList warnings;
    // The long-value rows the tables' values read so far took.
    mutable QSet<quint32> longValueRows;

    ~JetReader()
    {
        if (codePage != iconv_t(-1))
            iconv_close(codePage);
        if (mdb)
            mdb_close(mdb);
    }
};

// How a Jet 4 text read: whole, or what is wrong with its bytes.
enum class JetTextRead { Whole, OddLength, HalfCharacterAtEnd };

// How a Jet 4 text's bytes were read.
enum class JetTextForm { Utf16, Compressed };

// What the bytes of a compressed text show besides the text they read as.
struct JetCompressedRead
{
    // Where its characters of two bytes are (see CompressedTwoByteRuns).
    CompressedTwoByteRuns twoByteRuns;
    // Its bytes after FF FE are whole UTF-16 characters that read as text
    // too (see ReadsAsUtf16AfterByteOrderMark).
    bool readsAsUtf16 = false;
};

// Jet 4 text: UTF-16LE, or "compressed" (FF FE, then runs of one-byte
// characters and two-byte units, switched by a zero byte at a character's
// start). Text that is not compressed is whole UTF-16 units, so an odd
// length is damage (a moved column offset or long-value pointer): OddLength
// then, rather than a text read a byte short and off by one. A compressed
// text whose last two-byte run ends in a lone byte lost half a character (or
// a zero byte turned the rest of a one-byte run into two-byte units): the
// half reads as U+FFFD and HalfCharacterAtEnd tells the caller. Half a
// surrogate pair is kept as stored: the checks of the values name it.
//
// Bytes that begin FF FE are the compressed text, as Jet and every faithful
// reader of the format read them, whatever else they might be (a UTF-16
// text that begins with U+FEFF has the same first bytes; compressed, where
// given, says what else they show). form, where given, says which reading
// was taken.
JetTextRead JetUnicodeText(const unsigned char* p, size_t n, QString& out, JetTextForm* form = nullptr,
                           JetCompressedRead* compressedRead = nullptr)
{
    out = QStringLiteral("");
    if (form)
        *form = JetTextForm::Utf16;
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        if (form)
            *form = JetTextForm::Compressed;
        CompressedTwoByteRuns runs;
        out.reserve(qsizetype(n));
        bool compressed = true;
        for (size_t i = 2; i < n;) {
            if (p[i] == 0) {
                compressed = !compressed;
                if (!compressed)
                    runs.append({out.size(), 0});
                ++i;
            } else if (compressed) {
                out.append(QChar(char16_t(p[i])));
                ++i;
            } else if (i + 1 < n) {
                out.append(QChar(char16_t(p[i] | p[i + 1] << 8)));
                ++runs.last().second;
                i += 2;
            } else {
                out.append(QChar(QChar::ReplacementCharacter));
                return JetTextRead::HalfCharacterAtEnd;
            }
        }
        if (compressedRead) {
            compressedRead->twoByteRuns = std::move(runs);
            compressedRead->readsAsUtf16 = false;
            if (n % 2 == 0) {
                QString afterMark(qsizetype((n - 2) / 2), Qt::Uninitialized);
                for (size_t i = 2; i + 1 < n; i += 2)
                    afterMark[qsizetype((i - 2) / 2)] = QChar(char16_t(p[i] | p[i + 1] << 8));
                compressedRead->readsAsUtf16 = ReadsAsUtf16AfterByteOrderMark(afterMark);
            }
        }
        return JetTextRead::Whole;
    }
    if (n % 2 != 0)
        return JetTextRead::OddLength;
    out.resize(qsizetype(n / 2));
    for (size_t i = 0; i + 1 < n; i += 2)
        out[qsizetype(i / 2)] = QChar(char16_t(p[i] | p[i + 1] << 8));
    return JetTextRead::Whole;
}

// Jet 3 text in the file's code page; a byte it does not map becomes '?'.
QString JetCodePageText(iconv_t cd, const unsigned char* p, size_t n)
{
    std::string out(n * 4 + 8, '\0');
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    size_t inLeft = n;
    char* o = out.data();
    size_t outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < 4) {
            const size_t used = size_t(o - out.data());
            out.resize(out.size() * 2);
            o = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        ++in;
        --inLeft;
        *o++ = '?';
        --outLeft;
    }
    const QString text = QString::fromUtf8(out.data(), qsizetype(o - out.data()));
    return text.isNull() ? QStringLiteral("") : text;
}

JetTextRead JetText(const JetReader& r, const unsigned char* p, size_t n, QString& out, JetTextForm* form,
                    JetCompressedRead* compressedRead = nullptr)
{
    if (!r.jet3)
        return JetUnicodeText(p, n, out, form, compressedRead);
    if (form)
        *form = JetTextForm::Utf16;
    out = JetCodePageText(r.codePage, p, n);
    return JetTextRead::Whole;
}

// Opens path with libmdb, sets the text converters and reads and checks
// the catalogue. False with fault set.
bool JetOpenDirect(const QString& path, qint64 fileSize, JetReader& r, ForeignFault& fault)
{
    r.mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    MdbHandle* mdb = r.mdb;
    if (!mdb) {
        fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("damaged or unknown Jet file"));
        return false;
    }
    if (JetVersionName(mdb->f->jet_version).isEmpty()) {
        fault = ForeignFault::Make(ForeignFault::UnknownVersion, QStringLiteral("unknown Jet version"));
        return false;
    }
    // A Jet file is whole pages; anything else was cut short.
    if (mdb->fmt->pg_size <= 0 || mdb->fmt->pg_size > MDB_PGSIZE || fileSize % mdb->fmt->pg_size != 0) {
        fault = ForeignFault::Make(ForeignFault::CutShort, QStringLiteral("the file is cut short"));
        return false;
    }
    r.pageCount = fileSize / mdb->fmt->pg_size;
    // Names go through libmdb's converter. Jet 4 and ACE keep UTF-16, not
    // UCS-2: libmdb's own converter turns every character outside the Basic
    // Multilingual Plane into "??". Jet 3 keeps a Windows code page, which
    // the header names where it can.
    QByteArray charset = QByteArrayLiteral("UTF-16LE");
    r.jet3 = mdb->f->jet_version == MDB_VER_JET3;
    if (r.jet3) {
        charset = JetCodePageCharset(mdb->f->code_page);
        r.codePage = iconv_open("UTF-8", charset.constData());
        if (r.codePage == iconv_t(-1)) {
            r.warnings << QStringLiteral("code page ") + QString::number(mdb->f->code_page)
                              + QStringLiteral(" is not known here: text read as CP949");
            charset = QByteArrayLiteral("CP949");
            r.codePage = iconv_open("UTF-8", charset.constData());
        }
    }
    const iconv_t names = iconv_open("UTF-8", charset.constData());
    if (names == iconv_t(-1) || (r.jet3 && r.codePage == iconv_t(-1))) {
        if (names != iconv_t(-1))
            iconv_close(names);
        fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("no text converter"));
        return false;
    }
    if (mdb->iconv_in != iconv_t(-1))
        iconv_close(mdb->iconv_in);
    mdb->iconv_in = names;

    return true;
}

bool JetCatalogueSound(const JetReader& r, ForeignFault& fault);

// Reads the catalogue once it is known to be whole and sound.
bool JetReadCatalogue(const JetReader& r, ForeignFault& fault)
{
    if (!JetCatalogueSound(r, fault))
        return false;
    if (!mdb_read_catalog(r.mdb, MDB_TABLE)) {
        fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the table catalogue cannot be read"));
        return false;
    }
    return true;
}

// What a table's usage map names. libmdb ends a table quietly at a page it
// cannot read, and steps over a page that is not a data page of the table
// (zeroed, swapped, its type or owner changed) with no word but one on
// stderr: every page the map names must lie inside the file and be a data
// page of this table whose row offsets fit the page.
struct JetPageScan
{
    qint64 pages = 0;    // data pages named; -1 when one lies past the end
    qint64 liveRows = 0; // rows not marked deleted on the sound pages
    QString fault;       // the first page that is not sound, "" when none
};

JetPageScan JetDataPages(const JetReader& r, MdbTableDef* table)
{
    JetPageScan scan;
    if (!table->usage_map || table->map_sz == 0)
        return scan;
    MdbHandle* mdb = r.mdb;
    const int pageSize = int(mdb->fmt->pg_size);
    const int rco = mdb->fmt->row_count_offset;
    const quint32 owner = quint32(table->entry->table_pg);
    for (gint32 page = 0;;) {
        const gint32 next = mdb_map_find_next(mdb, table->usage_map, guint32(table->map_sz), guint32(page));
        if (next == 0)
            return scan;
        if (next < 0 || next <= page || next >= r.pageCount) {
            scan.pages = -1;
            return scan;
        }
        page = next;
        ++scan.pages;
        // The first fault is named; the rows of every sound page counted.
        const auto unsound = [&](const QString& fault) {
            if (scan.fault.isEmpty())
                scan.fault = fault;
        };
        if (mdb_read_alt_pg(mdb, gulong(page)) != pageSize) {
            unsound(QStringLiteral("page ") + QString::number(page) + QStringLiteral(" cannot be read"));
            continue;
        }
        const unsigned char* pg = mdb->alt_pg_buf;
        if (pg[0] != MDB_PAGE_DATA || JetGet32(pg + 4) != owner) {
            unsound(QStringLiteral("page ") + QString::number(page)
                    + QStringLiteral(" of its usage map is not one of its data pages (type ") + QString::number(pg[0])
                    + QStringLiteral(", owner ") + QString::number(JetGet32(pg + 4)) + u')');
            continue;
        }
        // Row offsets follow the row count; rows are written from the end
        // of the page down, so each begins at or below the one before and
        // above the offsets.
        const int rows = JetGet16(pg + rco);
        const int offsetsEnd = rco + 2 + 2 * rows;
        bool fits = offsetsEnd <= pageSize;
        qint64 live = 0;
        for (int i = 0, above = pageSize; fits && i < rows; ++i) {
            const int entry = JetGet16(pg + rco + 2 + 2 * i);
            const int begin = entry & kJetOffsetMask;
            fits = begin >= offsetsEnd && begin <= above;
            above = begin;
            live += (entry & kJetDeletedRow) ? 0 : 1;
        }
        if (!fits) {
            unsound(QStringLiteral("the ") + QString::number(rows) + QStringLiteral(" rows of page ")
                    + QString::number(page) + QStringLiteral(" do not fit the page"));
            continue;
        }
        scan.liveRows += live;
    }
}

MdbCatalogEntry* JetFindEntry(MdbHandle* mdb, const QString& name)
{
    for (unsigned int i = 0; i < mdb->num_catalog && mdb->catalog && i < mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

QStringList JetUserTables(MdbHandle* mdb)
{
    QStringList tables;
    for (unsigned int i = 0; i < mdb->num_catalog && mdb->catalog && i < mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (!JetIsSystemName(name))
            tables << name;
    }
    return tables;
}

enum class JetLong { Ok, PastEnd, Short, Damaged, TooLong };

// Reads a memo or long binary whole from its 12-byte header in the row:
// kept in the row, on one long-value page, or on a chain of them. Every
// page must lie inside the file and the bytes read must come to the stored
// length. Where taken is given it holds the long-value rows earlier values
// of the read used: no row serves two values, so a pointer or a link moved
// onto another value's row (or back along its own chain) is damage, not a
// memo read with another's bytes.
JetLong JetReadLong(const JetReader& r, const MdbColumn* col, qint64 limit, QByteArray& out,
                    QSet<quint32>* taken = nullptr)
{
    MdbHandle* mdb = r.mdb;
    const int pageSize = int(mdb->fmt->pg_size);
    const int start = col->cur_value_start;
    const int len = col->cur_value_len;
    if (start < 0 || len < MDB_MEMO_OVERHEAD || start + len > pageSize)
        return JetLong::Damaged;
    unsigned char head[MDB_MEMO_OVERHEAD];
    std::memcpy(head, mdb->pg_buf + start, sizeof head);
    const quint32 word = JetGet32(head);
    const qint64 stored = qint64(word & 0x3fffffff);
    if (stored > limit)
        return JetLong::TooLong;
    out = QByteArray("", 0);
    // Jet 4: a value kept in the row fills its cell after the header
    // exactly; one kept elsewhere leaves the header alone in the cell, and
    // an empty one points at nothing. Anything else is a header read from
    // the wrong place or a changed length word (a word read as 0 would give
    // an empty value whatever followed it). Its rows outside the cell hold
    // exactly the stored length too: a length word lowered or raised would
    // cut or pad the value without a word.
    const bool exact = !r.jet3;
    if (word & 0x80000000) {
        if (len - MDB_MEMO_OVERHEAD < stored || (exact && len - MDB_MEMO_OVERHEAD != stored))
            return JetLong::Damaged;
        out = QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + start + MDB_MEMO_OVERHEAD, qsizetype(stored));
        return JetLong::Ok;
    }
    if (exact && (len != MDB_MEMO_OVERHEAD || (stored == 0 && JetGet32(head + 4) != 0)))
        return JetLong::Damaged;
    // The rows of this value, each once.
    QSet<quint32> own;
    const auto page = [&](quint32 pageRow, const unsigned char*& data, size_t& size) -> JetLong {
        const quint32 number = pageRow >> 8;
        if (number == 0)
            return JetLong::Damaged;
        if (qint64(number) >= r.pageCount)
            return JetLong::PastEnd;
        if (own.contains(pageRow) || (taken && taken->contains(pageRow)))
            return JetLong::Damaged;
        own.insert(pageRow);
        void* buf = nullptr;
        int offset = 0;
        size_t rowSize = 0;
        if (mdb_find_pg_row(mdb, int(pageRow), &buf, &offset, &rowSize) != 0 || !buf || offset < 0
            || size_t(offset) + rowSize > size_t(pageSize))
            return JetLong::Damaged;
        // libmdb hands out a row of any page, even a zeroed one or a row
        // past the page's own count: the value would read as zeros.
        const auto* held = static_cast<const unsigned char*>(buf);
        if (held[0] != MDB_PAGE_DATA || int(pageRow & 0xff) >= JetGet16(held + mdb->fmt->row_count_offset))
            return JetLong::Damaged;
        data = static_cast<const unsigned char*>(buf) + offset;
        size = rowSize;
        return JetLong::Ok;
    };
    const auto keep = [&](JetLong read) {
        if (read == JetLong::Ok && taken)
            taken->unite(own);
        return read;
    };
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (word & 0x40000000) {
        // One long-value page.
        const JetLong found = page(JetGet32(head + 4), data, size);
        if (found != JetLong::Ok)
            return found;
        if (qint64(size) < stored)
            return JetLong::Short;
        if (exact && qint64(size) != stored)
            return JetLong::Damaged;
        out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(stored));
        return keep(JetLong::Ok);
    }
    // A chain of long-value pages, each beginning with the next one's
    // page and row. A chain longer than the file has pages runs in a loop.
    out.reserve(qsizetype(stored));
    quint32 next = JetGet32(head + 4);
    for (qint64 visited = 0; out.size() < stored || (exact && next != 0); ++visited) {
        if (next == 0)
            return JetLong::Short;
        if (visited >= r.pageCount || out.size() >= stored)
            return JetLong::Damaged;
        const JetLong found = page(next, data, size);
        if (found != JetLong::Ok)
            return found;
        if (size < 4)
            return JetLong::Damaged;
        next = JetGet32(data);
        const qint64 rest = stored - out.size();
        if (exact && qint64(size) - 4 > rest)
            return JetLong::Damaged;
        const qint64 take = std::min<qint64>(qint64(size) - 4, rest);
        out.append(reinterpret_cast<const char*>(data) + 4, qsizetype(take));
    }
    return keep(JetLong::Ok);
}

// The properties block of a catalogue entry ("KKD" or "MR2"): chunks, the
// first naming the properties, the others holding their values. libmdb
// walks it by the lengths it gives and loops for ever on a length of 0 (or
// reads past its end): every length must move on and stay inside.
bool JetPropertiesSound(const QByteArray& block)
{
    const auto* p = reinterpret_cast<const unsigned char*>(block.constData());
    const qint64 len = block.size();
    if (len < 4 || (std::memcmp(p, "KKD", 4) != 0 && std::memcmp(p, "MR2", 4) != 0))
        return true; // libmdb does not read it
    // The names the value chunks that follow refer to by number.
    QList<QByteArray> names;
    for (qint64 pos = 4; pos < len;) {
        if (pos + 6 > len)
            return false;
        const qint64 chunk = qint64(JetGet32(p + pos));
        const int type = JetGet16(p + pos + 4);
        if (chunk < 6 || pos + chunk > len)
            return false;
        const unsigned char* body = p + pos + 6;
        const qint64 size = chunk - 6;
        if (type == 0x80) {
            names.clear();
            for (qint64 at = 0; at < size;) {
                if (at + 2 > size || at + 2 + JetGet16(body + at) > size)
                    return false;
                names.append(QByteArray(reinterpret_cast<const char*>(body + at + 2), JetGet16(body + at)));
                at += 2 + JetGet16(body + at);
            }
        } else if (type <= 0x02) {
            if (size < 6 || 6 + JetGet16(body + 4) > size)
                return false;
            // One set naming a property twice: libmdb keeps the set in a
            // table that drops the first value and key without freeing them.
            QSet<QByteArray> seen;
            for (qint64 at = 6 + JetGet16(body + 4); at < size;) {
                const int record = JetGet16(body + at);
                if (at + 8 > size || record < 8 || at + record > size || at + 8 + JetGet16(body + at + 6) > at + record)
                    return false;
                const int name = JetGet16(body + at + 4);
                if (name < names.size()) {
                    if (seen.contains(names.at(name)))
                        return false;
                    seen.insert(names.at(name));
                }
                at += record;
            }
        }
        pos += chunk;
    }
    return true;
}

// The bytes libmdb's catalogue reader hands its property parser for one
// row's properties cell. It takes a 12-byte long-value header at the cell's
// start whether the cell is empty or not, then reads as its own long-value
// reader does: the whole long-value row for one page, a chain to its end.
// False where that reader would run out of the page, loop or grow without
// end.
bool JetPropertiesAsLibmdbReadsThem(const JetReader& r, const MdbField& field, QByteArray& out)
{
    out.clear();
    if (field.is_null)
        return true;
    MdbHandle* mdb = r.mdb;
    const int pageSize = int(mdb->fmt->pg_size);
    if (field.start < 0 || field.siz < 0 || field.start + MDB_MEMO_OVERHEAD > pageSize
        || field.start + field.siz > pageSize)
        return false;
    const unsigned char* head = mdb->pg_buf + field.start;
    const quint32 word = JetGet32(head);
    if (word & 0x80000000) {
        if (field.siz > MDB_MEMO_OVERHEAD)
            out = QByteArray(reinterpret_cast<const char*>(head) + MDB_MEMO_OVERHEAD,
                             qsizetype(field.siz - MDB_MEMO_OVERHEAD));
        return true;
    }
    if ((word & 0x40000000) == 0 && (word & 0xff000000) != 0)
        return true; // a form it does not read
    const qint64 limit = qint64(16) << 20;
    quint32 next = JetGet32(head + 4);
    for (qint64 visited = 0; next != 0; ++visited) {
        if (visited > r.pageCount || out.size() > limit)
            return false;
        void* buf = nullptr;
        int offset = 0;
        size_t size = 0;
        if (mdb_find_pg_row(mdb, int(next), &buf, &offset, &size) != 0 || !buf)
            return true; // it stops there
        if (offset < 0 || size_t(offset) + size > size_t(pageSize))
            return false;
        const auto* row = static_cast<const unsigned char*>(buf) + offset;
        if (word & 0x40000000) {
            out = QByteArray(reinterpret_cast<const char*>(row), qsizetype(size));
            return true;
        }
        if (size < 4)
            return false;
        out.append(reinterpret_cast<const char*>(row) + 4, qsizetype(size - 4));
        next = JetGet32(row);
    }
    return true;
}

// The catalogue is a table too, read before libmdb reads it: every page of
// it inside the file (a file cut inside it lists fewer tables without a
// word from libmdb) and every entry's properties block sound.
bool JetCatalogueSound(const JetReader& r, ForeignFault& fault)
{
    fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the table catalogue is damaged"));
    if (r.pageCount <= 2)
        return false;
    MdbCatalogEntry entry{};
    entry.mdb = r.mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    std::strcpy(entry.object_name, "MSysObjects");
    MdbTableDef* table = mdb_read_table(&entry);
    if (!table)
        return false;
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> owner(table, mdb_free_tabledef);
    if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS || !table->columns
        || table->columns->len != table->num_cols)
        return false;
    const JetPageScan scan = JetDataPages(r, table);
    const qint64 dataPages = scan.pages;
    if (dataPages <= 0) {
        fault = ForeignFault::Make(ForeignFault::CutShort, QStringLiteral("the table catalogue lies past the end of the file"));
        return false;
    }
    if (!scan.fault.isEmpty() || scan.liveRows != qint64(table->num_rows))
        return false;
    MdbColumn* properties = nullptr;
    int propertiesIndex = -1;
    for (unsigned int c = 0; c < table->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        if (g_ascii_strcasecmp(col->name, "LvProp") == 0 && !properties) {
            properties = col;
            propertiesIndex = int(c);
        }
    }
    std::vector<MdbField> fields(MDB_MAX_COLS);
    mdb_rewind_table(table);
    const qint64 rowLimit = dataPages * (r.mdb->fmt->pg_size / kJetMinRowBytes);
    qint64 rows = 0;
    while (mdb_fetch_row(table)) {
        if (++rows > rowLimit)
            return false;
        if (!properties)
            continue;
        QByteArray block;
        // What libmdb will parse of this row, empty cells included.
        int rowStart = 0;
        size_t rowSize = 0;
        if (table->cur_row == 0 || mdb_find_row(r.mdb, int(table->cur_row) - 1, &rowStart, &rowSize) != 0)
            return false;
        // The row's offset keeps its flags in the top bits, as the page's
        // scan above read it: libmdb is handed the row alone, lying whole
        // inside the page it holds, and reads no byte the file did not give.
        rowStart &= kJetOffsetMask;
        if (rowSize == 0 || size_t(rowStart) + rowSize > size_t(r.mdb->fmt->pg_size))
            return false;
        // Fields come one per column of the table, in its order; the count
        // returned is the row's own, which libmdb binds up to.
        const int cracked = mdb_crack_row(table, rowStart, rowSize, fields.data());
        if (propertiesIndex < std::min(cracked, int(table->num_cols))
            && (!JetPropertiesAsLibmdbReadsThem(r, fields[size_t(propertiesIndex)], block) || !JetPropertiesSound(block)))
            return false;
        if (properties->cur_value_len == 0)
            continue;
        if (JetReadLong(r, properties, qint64(16) << 20, block) != JetLong::Ok || !JetPropertiesSound(block))
            return false;
    }
    // A row libmdb stepped over lists fewer tables without a word.
    return rows == qint64(table->num_rows);
}

QString JetReplicationId(const unsigned char* p)
{
    return QString::asprintf("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", p[3], p[2],
                             p[1], p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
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

QDataStream& operator<<(QDataStream& out, const ForeignFault& f)
{
    return out << quint8(f.kind) << f.table << f.column << f.rowKey << f.detail;
}

QDataStream& operator>>(QDataStream& in, ForeignFault& f)
{
    quint8 kind = 0;
    in >> kind >> f.table >> f.column >> f.rowKey >> f.detail;
    f.kind = kind <= ForeignFault::DamagedLongValue ? ForeignFault::Kind(kind) : ForeignFault::Damaged;
    return in;
}

// The offset from a Jet 4 row's start at which its fixed values end: after
// the column count, as far as the fixed columns the row holds reach.
int JetFixedEnd(const std::vector<std::pair<int, int>>& fixedColumns, int rowColumns)
{
    int end = 0;
    for (const auto& [place, reach] : fixedColumns) {
        if (place < rowColumns)
            end = std::max(end, reach);
    }
    return 2 + end;
}

// A key that can name its row: none of what damaged bytes leave in a key
// (a compressed key read through a changed marker reads as CJK text).
bool JetKeyIsWholeText(const QString& key)
{
    return !key.isEmpty() && !IsDamagedKeyText(key);
}

// What no sound Jet 4 text column holds, "" when none: a NUL character or
// more characters than the column declares. Each is a sign of a column
// offset moved into a neighbour's bytes.
QString JetTextDamage(const QString& text, int declared)
{
    if (text.contains(QChar(0)))
        return QStringLiteral("a text holds a NUL character");
    if (text.size() > declared)
        return QStringLiteral("a text of ") + QString::number(text.size())
               + QStringLiteral(" characters is longer than its column's ") + QString::number(declared);
    return QString();
}

// Printable ASCII bytes, all of them: what a compressed text of what a
// person types is after its marker.
bool JetPrintableAscii(const unsigned char* p, size_t n)
{
    return std::all_of(p, p + n, [](unsigned char b) { return b >= 0x20 && b <= 0x7e; });
}

// Whether a text's stored bytes hold the FF FE that begins a compressed
// text, at a character's start past their own start, followed to the
// text's end by printable ASCII bytes: a column offset moved into a
// neighbouring compressed text took its marker and its first characters in
// ("...\uFEFF\u3931" of "19..."). The marker elsewhere (a U+FEFF pasted
// inside a text, "ÿþ" typed) is what people type, which no damage tells
// from it; so is the marker at a text's end, beside a text of Chinese
// characters whose bytes are ASCII ("Café ÿþ" beside "木村"), where an offset
// moved by two bytes would leave the same bytes.
bool JetMarkerBeforeAscii(const unsigned char* p, size_t n, JetTextForm form)
{
    const auto marker = [&](size_t i) { return i + 1 < n && p[i] == 0xff && p[i + 1] == 0xfe; };
    if (form == JetTextForm::Utf16) {
        for (size_t i = 0; i + 1 < n; i += 2) {
            if (marker(i))
                return i + 2 < n && JetPrintableAscii(p + i + 2, n - i - 2);
        }
        return false;
    }
    // A compressed text: characters of one byte, and of two after a zero
    // byte switches, as JetUnicodeText reads them.
    bool compressed = true;
    for (size_t i = 2; i < n;) {
        if (p[i] == 0) {
            compressed = !compressed;
            ++i;
            continue;
        }
        if (marker(i))
            return i + 2 < n && JetPrintableAscii(p + i + 2, n - i - 2);
        i += compressed ? 1 : 2;
    }
    return false;
}

// Reads every row of one table onto out: its column names and kinds, each
// row behind a 1, a 0 after the last, then the outcome, its fault, the
// warnings and the count of texts read with the marker inside.
void JetReadTableTo(const JetReader& r, const QString& name, QDataStream& out)
{
    MdbHandle* mdb = r.mdb;
    QStringList names;
    QList<quint8> kinds;
    ForeignFault fault;
    QStringList warnings;
    // Texts read as stored with the marker inside: each one named.
    qint64 markedTexts = 0;
    // Texts whose bytes read as a UTF-16 text beginning with U+FEFF too.
    QList<quint64> readBothWays;
    const auto finish = [&](bool rowsWritten) {
        if (!rowsWritten)
            out << names << kinds;
        out << quint8(0) << (fault.kind == ForeignFault::None) << fault << warnings << markedTexts << readBothWays;
    };
    const auto damaged = [&](const QString& detail) {
        fault = ForeignFault::Make(ForeignFault::Damaged, detail, name);
    };

    MdbCatalogEntry* entry = JetFindEntry(mdb, name);
    MdbTableDef* table = entry ? mdb_read_table(entry) : nullptr;
    if (!table) {
        damaged(QStringLiteral("the definition of the table cannot be read"));
        return finish(false);
    }
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> owner(table, mdb_free_tabledef);
    if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS || !table->columns
        || table->columns->len != table->num_cols) {
        damaged(QStringLiteral("the columns of the table cannot be read"));
        return finish(false);
    }
    const JetPageScan scan = JetDataPages(r, table);
    const qint64 dataPages = scan.pages;
    if (dataPages < 0) {
        fault = ForeignFault::Make(ForeignFault::CutShort, QStringLiteral("the pages of the table lie past the end of the file"),
                                   name);
        return finish(false);
    }
    // The definition keeps the table's row count: rows that a damaged page
    // or row would make libmdb step over without a word are missed here.
    const qint64 definedRows = qint64(table->num_rows);
    const auto countFault = [&](qint64 found, const char* where) {
        return QStringLiteral("the definition of the table gives ") + QString::number(definedRows)
               + QStringLiteral(" rows, ") + QString::number(found) + QString::fromLatin1(where);
    };
    if (!scan.fault.isEmpty() || scan.liveRows != definedRows) {
        damaged(countFault(scan.liveRows, " on its sound data pages")
                + (scan.fault.isEmpty() ? QString() : QStringLiteral("; ") + scan.fault));
        return finish(false);
    }
    mdb_rewind_table(table);

    const int columns = int(table->num_cols);
    std::vector<MdbColumn*> cols(size_t(columns), nullptr);
    std::vector<ForeignColumnKind> colKinds(static_cast<size_t>(columns));
    int keyColumn = -1;
    for (int c = 0; c < columns; ++c) {
        MdbColumn* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        cols[size_t(c)] = col;
        names << QString::fromUtf8(col->name);
        ForeignColumnKind kind = JetColumnKind(col);
        // No reader here gives a calculated column's values right.
        if (kind != ForeignColumnKind::Unsupported && mdb_col_get_prop(col, "Expression"))
            kind = ForeignColumnKind::Calculated;
        colKinds[size_t(c)] = kind;
        kinds << quint8(kind);
        if (keyColumn < 0
            && (names.last().compare(QLatin1StringView("GUIDKey"), Qt::CaseInsensitive) == 0
                || names.last().compare(QLatin1StringView("VariableName"), Qt::CaseInsensitive) == 0))
            keyColumn = c;
    }
    out << names << kinds;
    // Where each fixed column ends (by its place in the row) and which
    // column's value comes first among the variable ones.
    std::vector<std::pair<int, int>> fixedColumns;
    QString firstVarName;
    for (int c = 0; c < columns; ++c) {
        const MdbColumn* col = cols[size_t(c)];
        if (col->is_fixed)
            fixedColumns.emplace_back(col->row_col_num, col->fixed_offset + col->col_size);
        else if (col->var_col_num == 0)
            firstVarName = names.at(c);
    }

    // A damaged page chain could hand out rows for ever: no file holds more
    // rows than its pages can.
    const int pageSize = int(mdb->fmt->pg_size);
    const qint64 rowLimit = dataPages * (pageSize / kJetMinRowBytes);
    const int rco = mdb->fmt->row_count_offset;
    qint64 rows = 0;
    std::vector<CSqlValue> row(static_cast<size_t>(columns));
    while (mdb_fetch_row(table)) {
        if (++rows > rowLimit) {
            damaged(QStringLiteral("the page chain of the table loops"));
            return finish(true);
        }
        if (quint64(rows) * quint64(columns) > kJetCellLimit || out.device()->pos() > r.budget) {
            fault = ForeignFault::Make(ForeignFault::ValueTooLong,
                                       QStringLiteral("the table holds more than can be read at once"), name);
            return finish(true);
        }
        // The row's null mask, at its end: a clear bit is NULL. libmdb
        // hands an empty text or binary over as NULL; the mask tells them
        // apart (and is a boolean's value).
        const unsigned char* pg = mdb->pg_buf;
        const int index = int(table->cur_row) - 1;
        if (index < 0 || rco + 4 + index * 2 > pageSize || index >= JetGet16(pg + rco)) {
            damaged(QStringLiteral("a row lies outside its page"));
            return finish(true);
        }
        const int begin = JetGet16(pg + rco + 2 + index * 2) & kJetOffsetMask;
        const int end = index == 0 ? pageSize : JetGet16(pg + rco + index * 2) & kJetOffsetMask;
        const int width = r.jet3 ? 1 : 2;
        if (begin + width > end || end > pageSize) {
            damaged(QStringLiteral("a row lies outside its page"));
            return finish(true);
        }
        const int rowColumns = r.jet3 ? pg[begin] : JetGet16(pg + begin);
        const int maskBytes = (rowColumns + 7) / 8;
        if (maskBytes > end - begin - width) {
            damaged(QStringLiteral("a row lies outside its page"));
            return finish(true);
        }
        const unsigned char* mask = pg + end - maskBytes;
        // The values of the variable columns end below the row's table of
        // their offsets: a count, and one offset more than it counts (Jet
        // 4: two bytes each; Jet 3: one byte each, and jumps below them).
        int varEnd = end - maskBytes;
        // Jet 4 writes the variable values right after the fixed ones: the
        // first offset of the table is where the row's fixed columns end.
        int firstVarOffset = -1;
        // Jet 4: where the row's offset table ends (its count) and how many
        // variable columns it holds offsets for, 0 where none are read.
        int offsetsAt = 0;
        int offsetCount = 0;
        if (table->num_var_cols > 0) {
            const int countAt = end - maskBytes - width;
            const int varCols = countAt < begin + width ? 0 : r.jet3 ? pg[countAt] : JetGet16(pg + countAt);
            varEnd = countAt - width * (varCols + 1);
            if (!r.jet3 && varCols > 0 && varEnd >= begin + width) {
                firstVarOffset = JetGet16(pg + countAt - 2);
                offsetsAt = countAt;
                offsetCount = varCols;
            }
        }
        QString rowKey;
        // The key names the row in the log only where it reads as whole text
        // and shares no offset with a damaged column: one moved offset
        // changes the values on both sides of it, the key's among them.
        const auto rowName = [&](const MdbColumn* damagedColumn) {
            bool trusted = JetKeyIsWholeText(rowKey);
            const MdbColumn* key = keyColumn >= 0 ? cols[size_t(keyColumn)] : nullptr;
            if (trusted && damagedColumn && key && !damagedColumn->is_fixed && !key->is_fixed)
                trusted = std::abs(int(damagedColumn->var_col_num) - int(key->var_col_num)) > 1;
            return trusted ? rowKey : QStringLiteral("row ") + QString::number(rows);
        };
        // Texts whose stored bytes show a compressed text read out of step
        // (its marker inside them or changed, a zero byte put into it), and
        // why; and the row's variable-length values (a moved offset changes
        // those beside it).
        QList<std::pair<int, QString>> markedColumns;
        QStringList varCells;
        for (int c = 0; c < columns; ++c) {
            MdbColumn* col = cols[size_t(c)];
            const ForeignColumnKind kind = colKinds[size_t(c)];
            const int bit = col->col_num;
            const bool present = bit >= 0 && bit < rowColumns && (mask[bit / 8] >> (bit % 8)) & 1;
            CSqlValue& v = row[size_t(c)];
            v = CSqlValue();
            const auto valueFault = [&](ForeignFault::Kind k, const QString& detail) {
                fault = ForeignFault::Make(k, detail, name, names.at(c), rowName(col));
            };
            if (kind == ForeignColumnKind::Boolean) {
                v = CSqlValue(qint64(present ? 1 : 0));
                continue;
            }
            // A NULL variable value takes no bytes: one that does was given
            // its neighbour's by a moved offset.
            if (!present && !col->is_fixed && int(col->var_col_num) < offsetCount) {
                const int v = int(col->var_col_num);
                if (JetGet16(pg + offsetsAt - 2 * (v + 2)) != JetGet16(pg + offsetsAt - 2 * (v + 1))) {
                    valueFault(ForeignFault::Damaged, QStringLiteral("a NULL value takes bytes of the row"));
                    return finish(true);
                }
            }
            if (!present || kind == ForeignColumnKind::Unsupported || kind == ForeignColumnKind::Calculated)
                continue;
            const int start = col->cur_value_start;
            const int len = col->cur_value_len;
            // Offsets that run backwards or past the row would read another
            // column's bytes (or another row's) as this value.
            if (!col->is_fixed && len != 0 && (len < 0 || start < begin + width || start + len > varEnd)) {
                valueFault(ForeignFault::Damaged,
                           QStringLiteral("the offsets of a variable column run backwards or past the row"));
                return finish(true);
            }
            if (start < 0 || len < 0 || start + len > pageSize) {
                valueFault(ForeignFault::Damaged, QStringLiteral("a value lies past its page"));
                return finish(true);
            }
            const unsigned char* p = pg + start;
            // A text is read whole or refuses the pair. Half a surrogate
            // pair (a changed byte) is kept as stored, and half a
            // character where a writer cut a text reads as U+FFFD: the
            // checks of the values name both, once.
            const auto text = [&](const unsigned char* bytes, size_t n) {
                QString t;
                JetTextForm form = JetTextForm::Utf16;
                JetCompressedRead compressedRead;
                const JetTextRead read = JetText(r, bytes, n, t, &form, &compressedRead);
                if (read == JetTextRead::OddLength) {
                    valueFault(ForeignFault::Damaged, QStringLiteral("a text of ") + QString::number(n)
                                                          + QStringLiteral(" bytes is not whole UTF-16 characters"));
                    return false;
                }
                // A text column's declared length in characters (Jet 4
                // keeps it in bytes, two to a character).
                const int declared = kind == ForeignColumnKind::Text && !r.jet3 ? col->col_size / 2 : 0;
                if (read == JetTextRead::HalfCharacterAtEnd) {
                    // A writer that cuts a text at its column's length may
                    // cut inside a character; anywhere else a byte was lost
                    // or a zero byte came into a run of one-byte ones.
                    if (declared <= 0 || t.size() != declared) {
                        valueFault(ForeignFault::Damaged,
                                   QStringLiteral("a compressed text of ") + QString::number(n)
                                       + QStringLiteral(" bytes ends in half a two-byte character"));
                        return false;
                    }
                }
                if (declared > 0) {
                    // An empty text takes no bytes, not a marker alone.
                    const QString damage = n == 2 && bytes[0] == 0xff && bytes[1] == 0xfe
                                               ? QStringLiteral("a compressed text holds nothing after its marker")
                                               : JetTextDamage(t, declared);
                    if (!damage.isEmpty()) {
                        valueFault(ForeignFault::Damaged, damage);
                        return false;
                    }
                    if (JetMarkerBeforeAscii(bytes, n, form))
                        markedColumns.append({c, QStringLiteral("a text holds the FF FE that begins a compressed text "
                                                                "past its start, printable ASCII after it, as a moved "
                                                                "column offset leaves it: read as stored")});
                }
                // Bytes a UTF-16 text that begins with U+FEFF is stored as
                // are not judged by what their compressed reading holds.
                if (compressedRead.readsAsUtf16)
                    readBothWays << CRowSource::ReadBothWaysCell(rows - 1, c);
                else if (!r.jet3) {
                    const QString misread = CompressedTextReadTwoToACharacter(
                        t, form == JetTextForm::Compressed ? &compressedRead.twoByteRuns : nullptr);
                    if (!misread.isEmpty())
                        markedColumns.append({c, misread + QStringLiteral(": read as stored")});
                }
                v = CSqlValue(std::move(t));
                return true;
            };
            const auto fixed = [&](int size) {
                if (len >= size)
                    return true;
                valueFault(ForeignFault::Damaged, QStringLiteral("a value lies past its page"));
                return false;
            };
            switch (kind) {
            case ForeignColumnKind::Byte:
                if (!fixed(1))
                    return finish(true);
                v = CSqlValue(qint64(p[0]));
                break;
            case ForeignColumnKind::Integer:
                if (!fixed(2))
                    return finish(true);
                v = CSqlValue(qint64(qint16(JetGet16(p))));
                break;
            case ForeignColumnKind::Long:
                if (!fixed(4))
                    return finish(true);
                v = CSqlValue(qint64(qint32(JetGet32(p))));
                break;
            case ForeignColumnKind::Currency: {
                if (!fixed(8))
                    return finish(true);
                qint64 scaled = 0;
                std::memcpy(&scaled, p, 8);
                v = CSqlValue(double(scaled) / 10000.0);
                break;
            }
            case ForeignColumnKind::Single: {
                if (!fixed(4))
                    return finish(true);
                float f = 0;
                std::memcpy(&f, p, 4);
                v = CSqlValue(double(f));
                break;
            }
            case ForeignColumnKind::Double:
            case ForeignColumnKind::Date: {
                if (!fixed(8))
                    return finish(true);
                double d = 0;
                std::memcpy(&d, p, 8);
                v = CSqlValue(d);
                break;
            }
            case ForeignColumnKind::ReplicationId:
                if (!fixed(16))
                    return finish(true);
                v = CSqlValue(JetReplicationId(p));
                break;
            case ForeignColumnKind::Numeric: {
                if (!fixed(17))
                    return finish(true);
                char* text = mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
                v = CSqlValue(QString::fromUtf8(text ? text : ""));
                g_free(text);
                break;
            }
            case ForeignColumnKind::Binary:
                v = CSqlValue(QByteArray(reinterpret_cast<const char*>(p), len));
                break;
            case ForeignColumnKind::Text:
                if (!text(p, size_t(len)))
                    return finish(true);
                break;
            case ForeignColumnKind::Memo:
            case ForeignColumnKind::LongBinary: {
                QByteArray bytesRead;
                const qint64 limit =
                    std::min<qint64>(kJetValueLimit, std::max<qint64>(r.budget - out.device()->pos(), 0));
                switch (JetReadLong(r, col, limit, bytesRead, &r.longValueRows)) {
                case JetLong::Ok: break;
                case JetLong::PastEnd:
                    valueFault(ForeignFault::CutShort, QStringLiteral("a long value points past the end of the file"));
                    return finish(true);
                case JetLong::Short:
                    // Its pages lie inside the file: its header or chain
                    // is damaged, the file is not cut.
                    valueFault(ForeignFault::DamagedLongValue,
                               QStringLiteral("a long value reads shorter than its stored length"));
                    return finish(true);
                case JetLong::TooLong:
                    valueFault(ForeignFault::ValueTooLong, QStringLiteral("a value is longer than this reader may hold"));
                    return finish(true);
                case JetLong::Damaged:
                    valueFault(ForeignFault::DamagedLongValue, QStringLiteral("a long value is damaged"));
                    return finish(true);
                }
                if (kind != ForeignColumnKind::Memo)
                    v = CSqlValue(bytesRead);
                else if (!text(reinterpret_cast<const unsigned char*>(bytesRead.constData()), size_t(bytesRead.size())))
                    return finish(true);
                break;
            }
            default:
                break;
            }
            if (c == keyColumn && v.GetType() == CSqlValue::Text)
                rowKey = v.TextValue();
            if (!col->is_fixed && v.GetType() != CSqlValue::Null)
                varCells << names.at(c);
        }
        // Nothing in the row's cells tells of a moved first offset when it
        // lands on a value's edge: the fixed columns' end does.
        if (firstVarOffset >= 0 && firstVarOffset != JetFixedEnd(fixedColumns, rowColumns)) {
            fault = ForeignFault::Make(ForeignFault::Damaged,
                                       QStringLiteral("the variable columns do not begin where the fixed ones end"), name,
                                       firstVarName, QStringLiteral("row ") + QString::number(rows));
            return finish(true);
        }
        // Every one is named, and the row's other variable-length values
        // with it: a moved offset changes the values beside it too.
        for (const auto& [c, why] : std::as_const(markedColumns)) {
            ++markedTexts;
            warnings << ForeignFault::Make(ForeignFault::None, why, name, names.at(c), rowName(cols[size_t(c)]))
                                .LogText()
                            + ForeignRowNeighbours(varCells, names.at(c));
        }
        out << quint8(1);
        for (const CSqlValue& value : row)
            JetPutValue(out, value);
    }
    if (rows != definedRows)
        damaged(countFault(rows, " read"));
    finish(true);
}

// ---- the isolated reader ------------------------------------------------------
// libmdb has no defence against damaged files (some loop for ever or grow
// without bound inside the library), so every read runs in a child process
// and comes back as bytes.

constexpr quint32 kJetAnswerTag = 0x4A455432;
std::atomic<int> g_jetTimeoutMs{0};
std::atomic<bool> g_jetInProcess{false};
std::atomic<qint64> g_jetBudget{0};

IsolationLimits JetLimits(qint64 fileSize)
{
    IsolationLimits limits;
    const int fixed = g_jetTimeoutMs.load();
    // A minute, and a second more for every MiB of file, five minutes at
    // most: the reader holds up the start (or the merge) while it runs.
    limits.timeoutMs = fixed > 0 ? fixed : int(60000 + std::min<qint64>(fileSize >> 20, 240) * 1000);
    return limits;
}

// The whole read, written onto device: the catalogue, then every user
// table. It begins with the tag, the outcome and its fault. False when it
// could not be written.
bool JetReadAll(const QString& path, qint64 fileSize, QIODevice& device)
{
    QDataStream out(&device);
    JetReader r;
    const qint64 budget = g_jetBudget.load();
    r.budget = budget > 0 ? budget : kJetDefaultBudget;
    ForeignFault fault;
    if (!JetOpenDirect(path, fileSize, r, fault) || !JetReadCatalogue(r, fault)) {
        out << kJetAnswerTag << false << fault;
        return out.status() == QDataStream::Ok;
    }
    const QStringList tables = JetUserTables(r.mdb);
    out << kJetAnswerTag << true << fault << JetVersionName(r.mdb->f->jet_version) << r.warnings << tables;
    for (const QString& table : tables)
        JetReadTableTo(r, table, out);
    return out.status() == QDataStream::Ok;
}

// Steps over one value the reader wrote.
bool JetSkipValue(QDataStream& in)
{
    quint8 type = 0;
    in >> type;
    switch (type) {
    case CSqlValue::Null: break;
    case CSqlValue::Integer:
    case CSqlValue::Real: in.skipRawData(8); break;
    case CSqlValue::Text:
    case CSqlValue::Blob: {
        quint32 size = 0;
        in >> size;
        if (size != 0xffffffff && in.skipRawData(int(size)) != int(size))
            return false;
        break;
    }
    default: return false;
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

bool CJetDatabase::Open(const QString& path)
{
    Close();
    m_path = path;
    m_fault = ForeignFault();
    const auto fail = [this](const ForeignFault& fault) {
        Close();
        m_fault = fault;
        return false;
    };
    if (!HasJetSignature(path))
        return fail(ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("not a Jet file")));
    const qint64 fileSize = QFileInfo(path).size();
    // What the reader reads goes into a private file, row after row: a long
    // body is never held whole beside the rest of its table.
    m_answer = std::make_unique<QTemporaryFile>(GetPrivateTempFolder() + QStringLiteral("/jet-XXXXXX"));
    if (!m_answer->open())
        return fail(ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("no private file for the reader")));
    if (g_jetInProcess.load()) {
        if (!JetReadAll(path, fileSize, *m_answer) || !m_answer->flush())
            return fail(ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the reader's file cannot be written")));
    } else {
        const int handle = m_answer->handle();
        const auto work = [&] {
            QFile out;
            const bool written = out.open(handle, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
                                 && JetReadAll(path, fileSize, out) && out.flush();
            return written ? QByteArray("done") : QByteArray();
        };
        QByteArray answer;
        QString failure;
        IsolationLimits limits = JetLimits(fileSize);
        limits.keepDescriptor = handle;
        if (!RunIsolated(work, limits, answer, failure))
            return fail(ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("damaged Jet file (") + failure + u')'));
        if (answer != "done")
            return fail(ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the reader's file cannot be written")));
    }
    m_answer->seek(0);
    const ForeignFault badAnswer =
        ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("damaged Jet file (a bad answer from the reader)"));
    QDataStream in(m_answer.get());
    quint32 tag = 0;
    bool ok = false;
    ForeignFault fault;
    in >> tag >> ok >> fault;
    if (in.status() != QDataStream::Ok || tag != kJetAnswerTag)
        return fail(badAnswer);
    if (!ok)
        return fail(fault);
    QStringList warnings;
    const auto logWarnings = [&] {
        for (const QString& warning : std::as_const(warnings))
            theLog.LogW("CJetDatabase::Open", __LINE__, 2,
                        QStringLiteral("Jet file [") + path + QStringLiteral("]: ") + warning);
    };
    in >> m_version >> warnings >> m_tables;
    logWarnings();
    // Every table comes back whole or the file is refused: a table the
    // catalogue lists but that cannot be read is damage, not absence. Here
    // only where each table's rows begin is noted.
    for (qsizetype i = 0; i < m_tables.size() && in.status() == QDataStream::Ok; ++i) {
        Table table;
        QList<quint8> kinds;
        in >> table.names >> kinds;
        for (quint8 k : std::as_const(kinds))
            table.kinds << (k <= quint8(ForeignColumnKind::Calculated) ? ForeignColumnKind(k)
                                                                       : ForeignColumnKind::Unsupported);
        table.offset = m_answer->pos();
        quint8 more = 0;
        for (in >> more; more == 1 && in.status() == QDataStream::Ok; in >> more) {
            for (qsizetype c = 0; c < table.names.size(); ++c) {
                if (!JetSkipValue(in))
                    return fail(badAnswer);
            }
            ++table.rows;
        }
        bool read = false;
        ForeignFault tableFault;
        QList<quint64> readBothWays;
        in >> read >> tableFault >> warnings >> table.markedTexts >> readBothWays;
        table.readBothWays = QSet<quint64>(readBothWays.cbegin(), readBothWays.cend());
        if (in.status() != QDataStream::Ok || more != 0 || table.kinds.size() != table.names.size())
            return fail(badAnswer);
        logWarnings();
        if (!read)
            return fail(tableFault);
        m_blocks.insert(m_tables.at(i).toLower(), std::move(table));
    }
    if (in.status() != QDataStream::Ok)
        return fail(badAnswer);
    m_open = true;
    return true;
}

bool CJetDatabase::ForEachRow(const QString& name, const RowVisitor& visit)
{
    m_fault = ForeignFault();
    const auto found = m_blocks.constFind(name.toLower());
    if (!m_open || found == m_blocks.cend()) {
        m_fault = ForeignFault::Make(ForeignFault::MissingTable, QStringLiteral("no such table"), name);
        return false;
    }
    if (!m_answer->seek(found->offset))
        return false;
    QDataStream in(m_answer.get());
    const size_t columns = size_t(found->names.size());
    std::vector<CSqlValue> row(columns);
    std::deque<CSqlValue> values;
    for (qint64 r = 0; r < found->rows; ++r) {
        quint8 more = 0;
        in >> more;
        values.clear();
        for (size_t c = 0; c < columns && more == 1; ++c) {
            if (!JetTakeValue(in, values))
                more = 0;
        }
        if (more != 1 || values.size() != columns) {
            m_fault = ForeignFault::Make(ForeignFault::Damaged,
                                         QStringLiteral("damaged Jet file (a bad answer from the reader)"), name);
            return false;
        }
        std::move(values.begin(), values.end(), row.begin());
        if (!visit(row))
            return false;
    }
    return true;
}

QStringList CJetDatabase::GetColumnNames(const QString& name)
{
    return m_blocks.value(name.toLower()).names;
}

qint64 CJetDatabase::GetMarkedTexts(const QString& name) const
{
    return m_blocks.value(name.toLower()).markedTexts;
}

QSet<quint64> CJetDatabase::GetTextsReadBothWays(const QString& name) const
{
    return m_blocks.value(name.toLower()).readBothWays;
}

void CJetDatabase::Close()
{
    m_open = false;
    m_version.clear();
    m_tables.clear();
    m_blocks.clear();
    m_answer.reset();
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
    std::deque<CSqlValue> values;
    const bool read = ForEachRow(name, [&](const std::vector<CSqlValue>& row) {
        values.insert(values.end(), row.begin(), row.end());
        return true;
    });
    if (!read)
        return nullptr;
    auto rs = std::make_shared<CQDRecordset>();
    rs->Assign(m_blocks.value(name.toLower()).names, std::move(values));
    return rs;
}

QList<ForeignColumnKind> CJetDatabase::GetColumnKinds(const QString& name)
{
    return m_blocks.value(name.toLower()).kinds;
}

void CJetDatabase::SetReadTimeout(int ms)
{
    g_jetTimeoutMs = ms;
}

void CJetDatabase::SetInProcess(bool inProcess)
{
    g_jetInProcess = inProcess;
}

void CJetDatabase::SetReadBudget(qint64 bytes)
{
    g_jetBudget = bytes;
}
