/*
 * Maps the Windows Korean and Latin face names the look uses onto installed families through QFont
 * substitutions, and builds pixel-sized fonts from string-table face names.
 * InstallKoreanFontSubstitutions does the mapping on its first call and caches the family it
 * resolved. CreateResourceFont calls it before building each font, so the substitutions are in
 * place before any face name is resolved. The program's font lives in a function-local slot: it is
 * built lazily from string 10005 at 12 px, normal weight, or replaced by SetAppFont, which
 * destroys the font a reference from theAppFont pointed to.
 */
#include "platform/gui/FontUtil.h"

#include <QFontDatabase>
#include <QStringList>

#include <initializer_list>

#include "common/LogWriter.h"
#include "platform/StringTable.h"

namespace {

// The Windows face names the look was designed with.
const char16_t* const kWindowsFaces[] = {u"돋움", u"돋움체", u"굴림", u"굴림체", u"바탕", u"맑은 고딕",
                                         u"Dotum",  u"DotumChe", u"Gulim", u"GulimChe", u"Batang",
                                         u"Malgun Gothic"};

// Each cut-off lies between two of 300/400/700/900, so a weight maps to the nearest of them: 500
// gives Normal and 600 gives Bold.
QFont::Weight WeightFor(int weight)
{
    if (weight < 350)
        return QFont::Light;
    if (weight < 550)
        return QFont::Normal;
    if (weight < 800)
        return QFont::Bold;
    return QFont::Black;
}

// The installed families among the preferred names, in the preferred order
// and spelled as the database spells them.
QStringList InstalledAmong(const QStringList& installed, std::initializer_list<const char*> preferred)
{
    QStringList found;
    // The outer loop runs over the preferred names, so the result keeps their order. A name that
    // is not installed is dropped, and the break keeps only the first family matching a name.
    for (const char* name : preferred) {
        for (const QString& family : installed) {
            if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                found.append(family);
                break;
            }
        }
    }
    return found;
}

std::unique_ptr<QFont>& AppFontSlot()
{
    static std::unique_ptr<QFont> font;
    return font;
}

} // namespace

QString InstallKoreanFontSubstitutions()
{
    // done is set before any work, so a run that found no Korean family is not retried; later
    // calls return the empty resolved.
    static bool done = false;
    static QString resolved;
    if (done)
        return resolved;
    done = true;

    const QStringList installed = QFontDatabase::families();
    QStringList substitutes = InstalledAmong(installed, {"NanumGothic", "Noto Sans CJK KR"});
    // Then every other family that covers Korean, in the database's order.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Korean)) {
        // The comparison ignores case, so the preferred families already taken are not added a
        // second time.
        if (!substitutes.contains(family, Qt::CaseInsensitive))
            substitutes.append(family);
    }
    if (substitutes.isEmpty()) {
        theLog.Log("CreateResourceFont", __LINE__, 2, "No installed font covers Korean; the default font is used");
        return resolved;
    }
    QStringList faces;
    for (const char16_t* face : kWindowsFaces)
        faces.append(QString::fromUtf16(face));
    const QString tableFace = StringTableText(10005);
    // The face name from the string table is mapped too, unless it is already one of the Windows
    // names.
    if (!tableFace.isEmpty() && !faces.contains(tableFace))
        faces.append(tableFace);
    for (const QString& face : faces)
        QFont::insertSubstitutions(face, substitutes);
    // Latin faces of the look ("TAHOMA" is string 10006): a close installed
    // sans first, then the Korean families for Hangul.
    QStringList latin = InstalledAmong(installed, {"DejaVu Sans", "Liberation Sans"});
    // The Korean families come after the Latin ones, so Hangul that the Latin family lacks still
    // finds a font.
    latin.append(substitutes);
    QStringList latinFaces{QStringLiteral("Tahoma"), QStringLiteral("MS Shell Dlg")};
    const QString latinTableFace = StringTableText(10006);
    if (!latinTableFace.isEmpty() && !latinFaces.contains(latinTableFace, Qt::CaseInsensitive))
        latinFaces.append(latinTableFace);
    for (const QString& face : latinFaces)
        QFont::insertSubstitutions(face, latin);
    resolved = substitutes.first();
    return resolved;
}

QFont CreateResourceFont(int stringId, int heightPx, int weight)
{
    InstallKoreanFontSubstitutions();
    QFont font(StringTableText(stringId));
    // A height of zero or less gives 12 px.
    font.setPixelSize(heightPx > 0 ? heightPx : 12);
    font.setWeight(WeightFor(weight));
    return font;
}

const QFont& theAppFont()
{
    std::unique_ptr<QFont>& slot = AppFontSlot();
    if (!slot)
        slot = std::make_unique<QFont>(CreateResourceFont(10005, 12, 400));
    return *slot;
}

void SetAppFont(const QFont& font)
{
    AppFontSlot() = std::make_unique<QFont>(font);
}
