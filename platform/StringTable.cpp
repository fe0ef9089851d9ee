/*
 * Parses the embedded UTF-8 table once, on first lookup, into a hash from id to text; each line is
 * an id, a tab, then the text with backslash escapes undone.
 */
#include "platform/StringTable.h"

#include <QHash>

extern const char kStringTableData[];

namespace {

QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A lone trailing backslash is copied as it stands.
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text[++i];
        switch (e.unicode()) {
        case 'r': out += u'\r'; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps both characters, so \q stays \q.
        default: out += u'\\'; out += e; break;
        }
    }
    return out;
}

const QHash<int, QString>& Table()
{
    // A function-local static, so the table is built once even when first callers race.
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        const QString all = QString::fromUtf8(kStringTableData);
        for (QStringView line : QStringView(all).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            const qsizetype tab = line.indexOf(u'\t');
            // Skips comment lines, lines without a tab, and lines with nothing before the tab.
            if (tab <= 0 || line.startsWith(u'#'))
                continue;
            bool ok = false;
            const int id = line.left(tab).toInt(&ok);
            // A non-numeric id drops the line; a repeated id keeps the later text.
            if (ok)
                t.insert(id, Unescape(line.mid(tab + 1)));
        }
        return t;
    }();
    return table;
}

} // namespace

QString StringTableText(int id)
{
    return Table().value(id);
}
