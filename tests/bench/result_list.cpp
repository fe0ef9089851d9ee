// The result list against a plain QTableView over a QStandardItemModel with
// the same three columns and texts, both 800 x 600 offscreen: sorting 5,000
// mixed results and inserting them with the first paint, then paging to the
// end and painting each page. Prints the times and the ratios (the goal is
// at most 2).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/DataType.h"
#include "data/TrellaneDoc.h"
#include "ui/ItemData.h"
#include "views/planning/ResultListUtil.h"
#include "views/planning/UnitfySearchListCtrl.h"

namespace {

// Number of results on each side. The sources are made once and turned into items twice, so each
// view owns its own 5,000.
constexpr int kRows = 5000;

// One result as plain values, so both sides build their items from identical texts, kinds, dates
// and attachment flags.
struct Source
{
    int kind;
    QString text;
    COleDateTime date;
    bool attached;
};

// The fixed seed gives the same texts and dates on every run. Lengths run from 10 to 300
// characters, since bounded(291) yields 0 to 290. The text repeats its base until it is long
// enough and is then cut, so a length of 25 takes the first 25 characters of one base.
std::vector<Source> MakeSources()
{
    const int kinds[] = {DT_PRIMARYTASK, DT_SCHEDULE, DT_PLOG, DT_WEEKLYVELLICOR,
                         DT_MAINTASK, DT_GOAL, DT_MISSION, DT_GOOGLESCHEDULE};
    const QString korean = QStringLiteral("주간회의자료준비팀일정조율보고서작성금요일까지제출하기고객미팅정리 ");
    const QString latin = QStringLiteral("send the quarterly report to finance and review the draft ");
    QRandomGenerator rng(19);
    std::vector<Source> sources;
    for (int i = 0; i < kRows; ++i) {
        // Odd rows use the Korean base and even rows the Latin one, which mixes the scripts.
        const QString& base = i % 2 ? korean : latin;
        const int length = 10 + int(rng.bounded(291));
        QString text;
        while (text.size() < length)
            text += base;
        text.truncate(length);
        // Kinds cycle through the eight types by index, and every tenth row (500 of 5,000) is
        // attached. The day stops at 28 so every month is valid.
        sources.push_back({kinds[i % 8], text, COleDateTime(2020 + int(rng.bounded(6)), 1 + int(rng.bounded(12)),
                                                               1 + int(rng.bounded(28)), 0, 0, 0),
                           i % 10 == 0});
    }
    return sources;
}

std::vector<std::unique_ptr<CItemData>> MakeItems(const std::vector<Source>& sources)
{
    std::vector<std::unique_ptr<CItemData>> items;
    for (const Source& s : sources) {
        CBaseData* record = CTrellaneDoc::CreateDataCopy(s.kind);
        // Only kinds whose record has a string field 0 get the text there; the item carries it
        // either way.
        if (QString* field = record->GetString(0))
            *field = s.text;
        record->SetCreateTime(s.date);
        auto item = std::make_unique<CItemData>(s.text, record, TRUE);
        item->Attached = s.attached;
        items.push_back(std::move(item));
    }
    return items;
}

// Pages from top to bottom, painting each page.
void PageThrough(QTableView& view, QWidget& owner)
{
    QScrollBar* bar = view.verticalScrollBar();
    // The step is at least 1 so a zero page step cannot loop forever. The bound includes the
    // maximum so the last page is painted too.
    for (int v = 0; v <= bar->maximum(); v += qMax(1, bar->pageStep())) {
        bar->setValue(v);
        // Grabbing the owner forces a full paint of the current page.
        owner.grab();
    }
}

// The line of one case; true when it is within the goal (at most 2).
bool Report(const char* what, double ours, double base)
{
    std::printf("%-28s ours %9.1f ms   table %9.1f ms   ratio %5.2f (target <= 2)\n", what, ours, base, ours / base);
    return ours <= 2 * base;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<Source> sources = MakeSources();
    QElapsedTimer timer;

    QWidget ownerA;
    ownerA.resize(800, 600);
    auto* list = new CUnitfySearchListCtrl(&ownerA);
    list->setGeometry(0, 0, 800, 600);
    // Sort column 1 matches the comparator column that the baseline passes to CompareResults.
    list->SetSortColumn(1);
    ownerA.show();
    std::vector<std::unique_ptr<CItemData>> items = MakeItems(sources);
    timer.start();
    list->InsertSortedResults(std::move(items));
    // The grab is inside the timed span, so the first paint counts.
    ownerA.grab();
    const double oursFill = timer.nsecsElapsed() / 1e6;
    timer.start();
    PageThrough(*list, ownerA);
    const double oursPage = timer.nsecsElapsed() / 1e6;

    QWidget ownerB;
    ownerB.resize(800, 600);
    auto* table = new QTableView(&ownerB);
    table->setGeometry(0, 0, 800, 600);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(25);
    auto* model = new QStandardItemModel(0, 3, table);
    table->setModel(model);
    ownerB.show();
    std::vector<std::unique_ptr<CItemData>> baseItems = MakeItems(sources);
    // The baseline's timed span covers its own sort and row building, like the list's
    // InsertSortedResults.
    timer.start();
    std::vector<CItemData*> order;
    for (auto& item : baseItems)
        order.push_back(item.get());
    std::stable_sort(order.begin(), order.end(), [](const CItemData* a, const CItemData* b) {
        return CompareResults(a, b, 1) < 0;
    });
    for (CItemData* item : order) {
        // Three cells per row: the kind name, the display text and the title.
        QList<QStandardItem*> row{new QStandardItem(CUnitfySearchListCtrl::KindName(item->GetDataType())),
                                  new QStandardItem(item->GetDisplayText()), new QStandardItem(item->GetTitle())};
        model->insertRow(0, row);
    }
    ownerB.grab();
    const double baseFill = timer.nsecsElapsed() / 1e6;
    timer.start();
    PageThrough(*table, ownerB);
    const double basePage = timer.nsecsElapsed() / 1e6;

    bool met = Report("sort, insert, first paint", oursFill, baseFill);
    met &= Report("paging to the end", oursPage, basePage);
    std::printf("goal %s\n", met ? "met" : "not met");
    // Exits 0 whether or not the goal is met; only the printed line tells.
    return 0;
}
