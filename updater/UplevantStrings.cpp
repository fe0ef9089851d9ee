/*
 * Serves the updater's texts from one static table of id and text pairs, searched one entry at a
 * time. A language id is shared by the whole process and guarded by a mutex. It is read from the
 * registry the first time it is needed, and it can be set directly or forgotten with
 * ResetLanguage.
 */
#include "updater/UplevantStrings.h"

#include <QMutex>

#include "common/QDRegistry.h"
#include "updater/UpdateList.h"

namespace uplevant {

namespace {

// The text is a zero-terminated UTF-16 literal with static storage, so QString::fromUtf16 reads it
// up to the terminating zero.
struct Entry
{
    int id;
    const char16_t* text;
};

const Entry kKoreanTable[] = {
    {137, u"돋움"},
    {145, u"파일이 손상되었습니다. 프로그램을 재설치해주세요."},
    {147, u"최신 버전입니다."},
    {148, u"프로그램을 종료합니다."},
    {149, u"업데이트"},
    {150, u"취소"},
    {151, u"업데이트를 시작합니다."},
    {152, u"다운로드 중입니다."},
    {154, u"MS Shell Dlg"},
    {155, u"기존 설치 프로그램의 오작동으로 인하여 설치 프로그램이 변경되었습니다.\r\n구버전 프로그램으로 실행시 "
          u"오작동을 일으킬 수 있습니다.\r\n구버전 프로그램을 삭제하시겠습니까?"},
    {156, u"구버전 프로그램 삭제시 QDScheduleCtrl2.ocx의 등록 해제 오류가 발생할 수 있습니다. 정상 동작임으로 확인 "
          u"버튼을 눌러주세요."},
    {157, u"업데이트 정보를 확인할 수 없습니다. 잠시 후 다시 시도해주세요."},
    {158, u"업데이트를 완료하지 못했습니다. 이전 버전으로 실행합니다."},
    {159, u"업데이트 설정이 되어 있지 않아 업데이트를 확인할 수 없습니다."},
    {160, u"프로그램 폴더에 쓸 권한이 없습니다. 이 설치는 패키지 관리자로 업데이트해주세요."},
};

QMutex g_mutex;
int g_language = 0; // 0: not read yet

// The missing value case gives kKorean, and so does a leading integer of zero or less.
int ReadLanguage()
{
    CQDRegistry key;
    key.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
    QString text;
    if (!key.GetString(QStringLiteral("LanguageCode"), text))
        return kKorean;
    const int language = CUpdateList::LeadingInt(text);
    return language > 0 ? language : kKorean;
}

} // namespace

int LoadLangString(int id, QString* text, int language)
{
    QMutexLocker lock(&g_mutex);
    // Language -1 only answers the query, and reads the registry the first time.
    if (language == -1)
        return g_language ? g_language : (g_language = ReadLanguage());
    // Any non-zero id is stored as it is, whether or not a table exists for it.
    if (language != 0) {
        g_language = language;
        return 1;
    }
    if (!g_language)
        g_language = ReadLanguage();
    // Only the Korean table exists; every language reads it.
    for (const Entry& e : kKoreanTable) {
        if (e.id == id) {
            if (text)
                *text = QString::fromUtf16(e.text);
            return 1;
        }
    }
    // An unknown id clears the text and returns 0, so LangString yields an empty string.
    if (text)
        text->clear();
    return 0;
}

QString LangString(int id)
{
    QString text;
    LoadLangString(id, &text);
    return text;
}

void ResetLanguage()
{
    QMutexLocker lock(&g_mutex);
    g_language = 0;
}

} // namespace uplevant
