#pragma once
// The long-memo files of the search benchmarks: a fresh document on the
// blank files with 200 generated cards, and one card and one appointment
// (beside 200 others) whose memo is a single line of megabytes ending in a
// word found nowhere else.
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "AddressCards.h"
#include "BenchUtil.h"
#include "data/AddressBook.h"
#include "data/DocPaths.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"

namespace memofiles {

// The word the long memo ends in.
inline QString LastWord()
{
    return QStringLiteral("끝말잇기");
}

// A fresh document's folder under home/name on the blank files, the
// records written by fill (given the general file's path).
struct Files
{
    explicit Files(const QTemporaryDir& home, const QString& name,
                   const std::function<void(const QString&)>& fill)
        : folder(home.filePath(name))
    {
        ok = bench::CopyBlankDataFiles(folder);
        if (ok && fill)
            fill(folder + QStringLiteral("/KVEData.vdb"));
    }
    QString folder;
    bool ok = false;
};

// One line of about bytes bytes of UTF-8 (words of four syllables), ending
// in LastWord().
inline QString LongMemo(int bytes)
{
    static const char16_t kSyllables[] = u"민서준지현우영수진하은도윤예성혜경호철미선동";
    QRandomGenerator random(5);
    QString text;
    text.reserve(bytes / 2);
    int size = 0;
    while (size < bytes) {
        for (int k = 0; k < 4; ++k)
            text += QChar(kSyllables[random.bounded(int(std::size(kSyllables)) - 1)]);
        text += u' ';
        size += 13;
    }
    return text + LastWord();
}

// A file with 200 cards and 200 appointments more, and the memo on one card
// and one appointment; the document stays open on it.
struct MemoFiles : Files
{
    MemoFiles(const QTemporaryDir& home, int megabytes)
        : Files(home, QStringLiteral("memo%1").arg(megabytes),
                [](const QString& path) { addresscards::Generate(path, 200); })
        , memo(LongMemo(megabytes * 1000 * 1000))
    {
        if (!ok)
            return;
        doc = std::make_unique<CTrellaneDoc>(CDocPaths::InFolder(folder));
        card.Name = QStringLiteral("긴메모");
        card.Group.Content = QStringLiteral("기타");
        card.Memo = memo;
        ok = doc->NewData(&card) == 0;
        for (int i = 0; ok && i <= 200; ++i) {
            CSchedule s;
            s.Content = i == 200 ? memo : QStringLiteral("회의 %1").arg(i);
            s.StartTime = COleDateTime(2025, 3, 1 + i % 28, 9, 0, 0);
            s.EndTime = COleDateTime(2025, 3, 1 + i % 28, 10, 0, 0);
            s.RepeatStartDate = s.RepeatEndDate = COleDateTime(1900, 1, 1, 0, 0, 0);
            ok = doc->NewData(&s) == 0;
            if (i == 200)
                appointment = s;
        }
    }
    QString memo;
    std::unique_ptr<CTrellaneDoc> doc;
    CAddressBook card;
    CSchedule appointment;
};

} // namespace memofiles
