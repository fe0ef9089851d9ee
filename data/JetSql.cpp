/*
 * Rewrites a few Jet SQL statement forms for a SQL dialect with LIMIT and SQLite-style type names:
 * "Select [Distinct] Top n" becomes a trailing "LIMIT n", "Delete * From" drops the star, and
 * "Create Table" column types go through TranslateJetType. TranslateJetSql picks the form by the
 * first word after leading blanks. Any other statement, or any form a check rejects, comes back
 * unchanged.
 */
#include "data/JetSql.h"

#include <QRegularExpression>

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

int SkipBlanks(const QString& s, int pos)
{
    while (pos < s.size() && IsBlank(s.at(pos)))
        ++pos;
    return pos;
}

// True when `word` stands at pos (any case) and is followed by a blank (or,
// when allowed, by the end or an opening parenthesis).
bool WordAt(const QString& s, int pos, QStringView word, bool parenOk = false)
{
    if (pos + word.size() > s.size())
        return false;
    if (QStringView(s).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const int end = pos + int(word.size());
    // A word that ends the string never matches, even with parenOk, so a lone "Select" is returned
    // as is.
    if (end == s.size())
        return false;
    const QChar next = s.at(end);
    return IsBlank(next) || (parenOk && next == u'(');
}

QString TranslateSelectTop(const QString& sql, int pos)
{
    // pos is just after "Select" and its blanks.
    if (WordAt(sql, pos, u"Distinct"))
        pos = SkipBlanks(sql, pos + 8);
    if (!WordAt(sql, pos, u"Top"))
        return sql;
    const int topStart = pos;
    int p = SkipBlanks(sql, pos + 3);
    const int digitsStart = p;
    // Only ASCII digits count, because QChar::isDigit also accepts digits from other scripts.
    while (p < sql.size() && sql.at(p).isDigit() && sql.at(p).unicode() < 128)
        ++p;
    // The count must be followed by a blank. For example, "Select Top 5 * From T;" becomes "Select
    // * From T LIMIT 5", but "Top 5" at the very end is left alone.
    if (p == digitsStart || p == sql.size() || !IsBlank(sql.at(p)))
        return sql;
    const QString count = sql.mid(digitsStart, p - digitsStart);
    const int restStart = SkipBlanks(sql, p);

    QString out = sql.left(topStart) + sql.mid(restStart);
    int end = int(out.size());
    // Trailing blanks and semicolons are cut so that LIMIT stays inside the statement.
    while (end > 0 && (IsBlank(out.at(end - 1)) || out.at(end - 1) == u';'))
        --end;
    out.truncate(end);
    out += QStringLiteral(" LIMIT ") + count;
    return out;
}

QString TranslateDeleteStar(const QString& sql, int pos)
{
    // pos is just after "Delete" and its blanks.
    if (pos >= sql.size() || sql.at(pos) != u'*')
        return sql;
    const int afterStar = SkipBlanks(sql, pos + 1);
    // At least one blank is needed after the star, so "Delete *From T" is returned unchanged.
    if (afterStar == pos + 1 || !WordAt(sql, afterStar, u"From"))
        return sql;
    return sql.left(pos) + sql.mid(afterStar);
}

// One column definition "name type[ rest]" with the type word translated.
QString TranslateColumnDef(const QString& def)
{
    // Group 1 is the column name (bracketed, double-quoted or a plain identifier) with its blanks.
    // Group 2 is the type word with an optional "(n)", and group 3 is the rest. For example,
    // "[Name] Text(50) Not Null" becomes "[Name] TEXT COLLATE NOCASE Not Null".
    static const QRegularExpression re(
        QStringLiteral("^(\\s*(?:\\[[^\\]]*\\]|\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_]*)\\s+)"
                       "([A-Za-z]+(?:\\s*\\(\\s*\\d+\\s*\\))?)(.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(def);
    if (!m.hasMatch())
        return def;
    return m.captured(1) + TranslateJetType(m.captured(2)) + m.captured(3);
}

QString TranslateCreateTable(const QString& sql, int pos)
{
    // pos is just after "Create" and its blanks.
    if (!WordAt(sql, pos, u"Table"))
        return sql;
    const int open = int(sql.indexOf(u'(', pos));
    // The last ")" in the whole statement closes the list. Depth keeps commas inside nested
    // parentheses from splitting a definition.
    const int close = int(sql.lastIndexOf(u')'));
    if (open < 0 || close < open)
        return sql;

    QStringList defs;
    int depth = 0;
    int start = open + 1;
    for (int i = open + 1; i < close; ++i) {
        const QChar c = sql.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            defs << sql.mid(start, i - start);
            start = i + 1;
        }
    }
    defs << sql.mid(start, close - start);
    for (QString& d : defs)
        d = TranslateColumnDef(d);
    return sql.left(open + 1) + defs.join(u',') + sql.mid(close);
}

} // namespace

QString TranslateJetType(const QString& jetType)
{
    const QString t = jetType.trimmed().toLower();
    // "text " covers a type captured as "Text (50)", with a blank before the parenthesis.
    if (t == u"memo" || t == u"text" || t.startsWith(u"text(") || t.startsWith(u"text "))
        return QStringLiteral("TEXT COLLATE NOCASE");
    if (t == u"int" || t == u"byte")
        return QStringLiteral("INTEGER");
    if (t == u"datetime")
        return QStringLiteral("REAL");
    if (t == u"longbinary")
        return QStringLiteral("BLOB");
    // Unknown types keep their original spelling and blanks.
    return jetType;
}

QString TranslateJetSql(const QString& sql)
{
    const int pos = SkipBlanks(sql, 0);
    if (WordAt(sql, pos, u"Select"))
        return TranslateSelectTop(sql, SkipBlanks(sql, pos + 6));
    if (WordAt(sql, pos, u"Delete"))
        return TranslateDeleteStar(sql, SkipBlanks(sql, pos + 6));
    if (WordAt(sql, pos, u"Create"))
        return TranslateCreateTable(sql, SkipBlanks(sql, pos + 6));
    return sql;
}
