/*
 * Reads the colour index from the settings once and caches it, and implements the skin context.
 * The context chooses the atlas to draw with and the index that a frame, a dialog or a button
 * uses. A process-wide current context falls back to a default one.
 */
#include "platform/gui/SkinContext.h"

#include "common/OstrivaneConfig.h"
#include "platform/IniFile.h"
#include "platform/gui/SkinAtlas.h"

namespace {

int g_cachedIndex = -1;

CSkinContext* g_installedSkin = nullptr;

// Leading blanks, an optional sign and the digits that follow, as atoi reads
// them; anything else gives 0. Values beyond int stay beyond 0-22.
int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = qMin<qint64>(value * 10 + (text[i].unicode() - u'0'), 1000000);
    return int(negative ? -value : value);
}

} // namespace

int GetBGColorIndex(BOOL reload)
{
    // A negative cache means not read yet.
    if (!reload && g_cachedIndex >= 0)
        return g_cachedIndex;
    const COstrivaneConfig config;
    int index = kDefaultColorIndex;
    // With no settings path the default is cached too, so no read is tried again until a reload.
    if (const QString path = config.PathNow(); !path.isEmpty()) {
        const QString text = CIniFile(path).GetString(QStringLiteral("Configure"),
                                                                   QStringLiteral("BGColor"), QStringLiteral("11"));
        index = NormalizeColorIndex(LeadingInt(text));
    }
    g_cachedIndex = index;
    return index;
}

CSkinContext::CSkinContext(CSkinAtlas* atlas) : m_atlas(atlas) {}

CSkinAtlas& CSkinContext::Atlas() const
{
    // With no atlas given, the program's atlas is asked for on every call, so a load that failed
    // is retried.
    return m_atlas ? *m_atlas : GetImageBitmap(FALSE);
}

void CSkinContext::SetFrameColorIndex(int index)
{
    m_frameIndex = NormalizeColorIndex(index);
}

void CSkinContext::ClearFrameColorIndex()
{
    m_frameIndex = -1;
}

int CSkinContext::DialogColorIndex() const
{
    return HasFrameColorIndex() ? m_frameIndex : GetBGColorIndex(FALSE);
}

int CSkinContext::ButtonItemColorIndex() const
{
    return HasFrameColorIndex() ? m_frameIndex : 13;
}

CSkinContext& CSkinContext::Current()
{
    // The default context has no atlas of its own and no frame colour.
    static CSkinContext defaultContext;
    return g_installedSkin ? *g_installedSkin : defaultContext;
}

void CSkinContext::Install(CSkinContext* context)
{
    g_installedSkin = context;
}
