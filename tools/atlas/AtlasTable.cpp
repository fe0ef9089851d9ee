/*
 * Holds the skin atlas layout. BuildTable lists every CellRow with its first state cell, state
 * count, key, matte and painter. CellRow's StateCell and Extent turn a state and a colour index
 * into canvas rectangles. SkinCellTable builds the table once and returns the same vector each
 * time. Row and Repeated fill in the common defaults, Block keeps the light-band and deep-band
 * variants of a name apart, and OverlapAllowed names the pairs of rows whose cells may share
 * canvas space.
 */
#include "tools/atlas/AtlasTable.h"

#include "tools/atlas/AtlasPainters.h"
#include "tools/atlas/AtlasPalette.h"

namespace atlas {

// The colour each key reserves on the canvas. Key::None reserves nothing and returns an invalid
// QColor.
QColor KeyColor(Key key)
{
    switch (key) {
    case Key::Red:
        return QColor(255, 0, 0);
    case Key::Busy:
        return QColor(225, 217, 209);
    case Key::Bell:
        return QColor(243, 243, 242);
    case Key::None:
        break;
    }
    return QColor();
}

// Cells only move right: Stride() per state and repeatStep per colour index. At state 0, the frame
// top edge for colour row 3 sits at 213 + 3 * 35 = 318.
QRect CellRow::StateCell(int state, int colorIndex) const
{
    return first.translated(state * Stride() + colorIndex * repeatStep, 0);
}

// One rectangle spanning all states of one colour index. It starts at state 0's corner, and its
// width is (states - 1) * Stride() plus one cell width. With a single state, it is the cell
// itself.
QRect CellRow::Extent(int colorIndex) const
{
    const QRect a = StateCell(0, colorIndex);
    return QRect(a.topLeft(), QSize((states - 1) * Stride() + a.width(), a.height()));
}

namespace {

// These names are shared by BuildTable and OverlapAllowed, so the overlap rules always refer to
// the exact row names in the table.
const QString kTaskShow = QStringLiteral("priority-task show toggle");
const QString kTaskHide = QStringLiteral("priority-task hide toggle");
const QString kScheduleShow = QStringLiteral("schedule show toggle");
const QString kScheduleHide = QStringLiteral("schedule hide toggle");
const QString kRecordShow = QStringLiteral("daily-record show toggle");
const QString kRecordHide = QStringLiteral("daily-record hide toggle");
const QString kMenuColumn = QStringLiteral("menu-bar background column");
const QString kToolBarColumn = QStringLiteral("tool-bar background column");
const QString kTabColumn = QStringLiteral("tab-strip background column");
// Every border piece's name starts with this prefix, which is how OverlapAllowed recognises all
// eight pieces.
const QString kFramePrefix = QStringLiteral("main-frame border ");

// Without the suffix, the light and deep variants of a button would carry the same name.
QString Block(const QString& name, bool secondBlock)
{
    return name + (secondBlock ? QStringLiteral(" (deep bands)") : QStringLiteral(" (light bands)"));
}

// By default a row is keyed on red over a white matte. The matte only shows through pixels kept at
// or above half alpha, or through every pixel of an unkeyed row.
CellRow Row(const QString& name, QRect first, int states, Painter painter, Key key = Key::Red,
            QColor matte = Qt::white)
{
    CellRow row;
    row.name = name;
    row.first = first;
    row.states = states;
    row.key = key;
    row.matte = matte;
    row.painter = std::move(painter);
    return row;
}

// A one-state, unkeyed row whose cell moves step pixels right for each colour index RenderAtlas
// passes. The painter receives that index through CellArgs, so it can draw each colour row's
// variant.
CellRow Repeated(const QString& name, QRect first, int step, Painter painter)
{
    CellRow row = Row(name, first, 1, std::move(painter), Key::None);
    row.repeatStep = step;
    return row;
}

std::vector<CellRow> BuildTable()
{
    // Push order is drawing order. ComposeCell overwrites every pixel of a cell, so where cells
    // overlap, a later row covers an earlier one.
    std::vector<CellRow> t;
    auto ko = [](const char* utf8) { return QString::fromUtf8(utf8); };

    // Caption buttons of dialogs and the main frame: four cells of 14 x 14;
    // the second block is used from colour row 12 on.
    const QColor captionMatte(200, 204, 210);
    // The light block starts at y 118 and the deep block 60 px lower at 178. Within a block, the
    // four 14 px buttons stack 15 px apart, leaving a 1 px gap.
    for (bool second : {false, true}) {
        const int y0 = second ? 178 : 118;
        t.push_back(Row(Block(QStringLiteral("minimise caption button"), second), QRect(0, y0, 14, 14), 4,
                        CaptionButton(CaptionGlyph::Minimize, second), Key::Red, captionMatte));
        t.push_back(Row(Block(QStringLiteral("maximise caption button"), second), QRect(0, y0 + 15, 14, 14), 4,
                        CaptionButton(CaptionGlyph::Maximize, second), Key::Red, captionMatte));
        t.push_back(Row(Block(QStringLiteral("close caption button"), second), QRect(0, y0 + 30, 14, 14), 4,
                        CaptionButton(CaptionGlyph::Close, second), Key::Red, captionMatte));
        t.push_back(Row(Block(QStringLiteral("restore caption button"), second), QRect(0, y0 + 45, 14, 14), 4,
                        CaptionButton(CaptionGlyph::Restore, second), Key::Red, captionMatte));
    }

    // Dialog caption: the program mark and the 23 strip columns.
    t.push_back(Row(QStringLiteral("program mark of the dialog caption"), QRect(58, 219, 18, 18), 1, AppIcon(),
                    Key::Red, QColor(226, 230, 236)));
    // A 1 px strip column repeated with a step of 1, so colour row n lands at x 201 + n.
    t.push_back(Repeated(QStringLiteral("dialog caption strip column"), QRect(201, 650, 1, 25), 1, DialogCaptionStrip()));

    // The about picture.
    t.push_back(Row(QStringLiteral("about box picture"), QRect(141, 0, 360, 210), 1, AboutPicture()));
    t.push_back(Row(QStringLiteral("home-page link of the about box"), QRect(202, 322, 153, 12), 3,
                    LinkButton(ko("홈페이지 바로가기 ›")), Key::Red, QColor(246, 247, 249)));

    // Dialog push buttons (normal, pressed, hot).
    struct TextKind
    {
        const char* name;
        int x, y, w, h;
        const char* label;
        bool primary;
    };
    // Each entry becomes a three-state row (normal, pressed, hot) with the default red key and
    // white matte.
    const TextKind texts[] = {
        {"search button", 0, 326, 50, 20, "검색", false},
        {"run button", 0, 436, 50, 20, "실행", true},
        {"OK button", 0, 458, 50, 20, "확인", true},
        {"cancel button", 0, 480, 50, 20, "취소", false},
        {"delete middle step button", 0, 502, 42, 20, "단계삭제", false},
        {"save button", 0, 568, 50, 20, "저장", true},
        {"apply button", 0, 634, 50, 20, "적용", false},
        {"today button", 81, 718, 42, 20, "오늘", false},
        {"reset all data button", 572, 419, 49, 20, "초기화", false},
        {"send key button", 572, 398, 49, 20, "키 발송", false},
        {"find password button", 572, 377, 49, 20, "암호 찾기", false},
        {"set password button", 572, 335, 49, 20, "암호 설정", false},
        {"clear password button", 572, 356, 49, 20, "암호 해제", false},
        {"sign-up button of mobile sync", 518, 204, 125, 21, "회원가입", false},
        {"find account button of mobile sync", 518, 225, 125, 21, "아이디/비밀번호 찾기", false},
    };
    // Names are ASCII and go through fromLatin1. Labels are UTF-8 Korean and go through ko.
    for (const TextKind& k : texts)
        t.push_back(Row(QString::fromLatin1(k.name), QRect(k.x, k.y, k.w, k.h), 3,
                        TextButton(ko(k.label), k.primary)));

    struct IconKind
    {
        const char* name;
        int x, y, w, h;
        Glyph glyph;
    };
    const IconKind icons[] = {
        {"month back button", 0, 306, 16, 16, Glyph::ChevronsLeft},
        {"month forward button", 66, 306, 16, 16, Glyph::ChevronsRight},
        {"add button", 0, 348, 20, 20, Glyph::Plus},
        {"edit button", 0, 370, 20, 20, Glyph::Pencil},
        {"delete button", 0, 392, 20, 20, Glyph::Cross},
        {"delete all button", 0, 414, 20, 20, Glyph::Trash},
        {"list view toggle button", 0, 524, 20, 20, Glyph::Grid},
        {"take into this week button", 82, 524, 20, 20, Glyph::IntoWeek},
        {"copy button", 0, 546, 20, 20, Glyph::Copy},
        {"export to workbook button", 82, 546, 20, 20, Glyph::Sheet},
        {"previous button", 0, 590, 20, 20, Glyph::ArrowLeft},
        {"file export button", 0, 673, 20, 20, Glyph::FileOut},
        {"file import button", 0, 694, 20, 20, Glyph::FileIn},
        {"file delete button", 0, 715, 20, 20, Glyph::FileDelete},
        {"role settings button", 572, 440, 22, 20, Glyph::Person},
    };
    // Same three states and defaults as the text buttons, with a glyph instead of a label.
    for (const IconKind& k : icons)
        t.push_back(Row(QString::fromLatin1(k.name), QRect(k.x, k.y, k.w, k.h), 3, IconButton(k.glyph)));

    // Show/hide toggles of the month view: each pair shares a strip of four
    // cells (the hide kind starts one cell later).
    t.push_back(Row(kTaskShow, QRect(484, 704, 22, 20), 3, ToggleStrip(Glyph::Tasks, 0)));
    t.push_back(Row(kTaskHide, QRect(506, 704, 22, 20), 3, ToggleStrip(Glyph::Tasks, 1)));
    t.push_back(Row(kScheduleShow, QRect(573, 704, 22, 20), 3, ToggleStrip(Glyph::Calendar, 0)));
    t.push_back(Row(kScheduleHide, QRect(595, 704, 22, 20), 3, ToggleStrip(Glyph::Calendar, 1)));
    t.push_back(Row(kRecordShow, QRect(662, 704, 22, 20), 3, ToggleStrip(Glyph::Note, 0)));
    t.push_back(Row(kRecordHide, QRect(684, 704, 22, 20), 3, ToggleStrip(Glyph::Note, 1)));

    // Month grid: the entry kind icons (primary task, appointment, daily
    // record side by side) and the "more" mark of an overflowing day; the
    // month view's title and the picture in the views' top-right corner.
    t.push_back(Row(QStringLiteral("month grid entry kind icons"), QRect(431, 710, 14, 14), 3, MonthKindIcon()));
    t.push_back(Row(QStringLiteral("month grid more mark"), QRect(656, 0, 16, 16), 1, MoreMark()));
    t.push_back(Row(QStringLiteral("month view title"), QRect(115, 1050, 135, 43), 1, MonthViewTitle()));
    t.push_back(Row(QStringLiteral("view corner picture"), QRect(98, 163, 41, 47), 1, ViewCornerPicture()));
    // Daily-record view: its title, the captions of its group and records
    // header bars, today's records pane's header, the group list's pictures
    // (empty and filled group).
    t.push_back(Row(QStringLiteral("daily-record view title"), QRect(891, 941, 308, 71), 1,
                    ViewTitle(QStringLiteral("Daily Record"), QString::fromUtf8("기록사항"))));
    t.push_back(Row(QStringLiteral("record group header caption"), QRect(671, 94, 76, 30), 1,
                    PaneHeader(QString::fromUtf8("그룹"))));
    t.push_back(Row(QStringLiteral("records header caption"), QRect(1034, 63, 74, 30), 1,
                    PaneHeader(QString::fromUtf8("기록사항"))));
    t.push_back(Row(QStringLiteral("today's records pane header"), QRect(319, 212, 99, 30), 1,
                    PaneHeader(QString::fromUtf8("기록사항"))));
    t.push_back(Row(QStringLiteral("empty record group picture"), QRect(690, 0, 16, 16), 1, GroupPicture(false)));
    t.push_back(Row(QStringLiteral("filled record group picture"), QRect(708, 0, 16, 16), 1, GroupPicture(true)));
    // Day and week views: the week view's title, the rule under the day
    // view's date header, the schedule pane's header tab.
    t.push_back(Row(QStringLiteral("week view title"), QRect(0, 1050, 115, 43), 1,
                    ViewTitle(QStringLiteral("Week"), QString::fromUtf8("주간 일정"))));
    t.push_back(Row(QStringLiteral("day view strip"), QRect(190, 1241, 225, 16), 1, DayViewStrip()));
    t.push_back(Row(QStringLiteral("schedule pane header"), QRect(240, 212, 78, 30), 1,
                    PaneHeader(QString::fromUtf8("일정"))));
    // Goal view: its title and the rule under it, the captions of the goal
    // list and of the editor, and the editor's three field captions.
    t.push_back(Row(QStringLiteral("goal view title"), QRect(400, 1012, 163, 49), 1,
                    ViewTitle(QStringLiteral("Goals"), QString::fromUtf8("목표 설정"))));
    // Reuses the day view strip painter in a wider, shorter cell. The painter learns the cell size
    // through CellArgs.
    t.push_back(Row(QStringLiteral("goal view title rule"), QRect(370, 725, 545, 14), 1, DayViewStrip()));
    t.push_back(Row(QStringLiteral("goal list header caption"), QRect(790, 63, 92, 30), 1,
                    PaneHeader(QString::fromUtf8("목표"))));
    t.push_back(Row(QStringLiteral("goal editor header caption"), QRect(883, 63, 150, 30), 1,
                    PaneHeader(QString::fromUtf8("목표와 중간단계"))));
    t.push_back(Row(QStringLiteral("goal text caption"), QRect(141, 244, 141, 20), 1,
                    SidePaneLabel(QString::fromUtf8("목표(무엇을/언제까지?)"))));
    t.push_back(Row(QStringLiteral("goal why caption"), QRect(282, 244, 101, 20), 1,
                    SidePaneLabel(QString::fromUtf8("가치/사명(왜?)"))));
    t.push_back(Row(QStringLiteral("goal middle steps caption"), QRect(383, 244, 134, 20), 1,
                    SidePaneLabel(QString::fromUtf8("중간단계(어떻게?)"))));
    // Main-task view: its title and the caption of its list.
    t.push_back(Row(QStringLiteral("main-task view title"), QRect(400, 941, 262, 71), 1,
                    ViewTitle(QStringLiteral("Main Tasks"), QString::fromUtf8("주요업무"))));
    t.push_back(Row(QStringLiteral("main-task list header caption"), QRect(671, 63, 118, 30), 1,
                    PaneHeader(QString::fromUtf8("주요업무"))));
    // Mission view: its title and the captions over the stamp and the text.
    t.push_back(Row(QStringLiteral("mission view title"), QRect(1000, 1150, 163, 49), 1,
                    ViewTitle(QStringLiteral("Mission"), QString::fromUtf8("사명서"))));
    t.push_back(Row(QStringLiteral("mission stamp caption"), QRect(1000, 1210, 70, 20), 1,
                    SidePaneLabel(QString::fromUtf8("작성일시"))));
    t.push_back(Row(QStringLiteral("mission text caption"), QRect(1080, 1210, 70, 20), 1,
                    SidePaneLabel(QString::fromUtf8("내용"))));
    // Weekly planning view: its title, the picture above the sheet and the
    // sheet's row labels.
    t.push_back(Row(QStringLiteral("weekly plan view title"), QRect(0, 1093, 360, 72), 1,
                    ViewTitle(QStringLiteral("Weekly Vellicor"), QString::fromUtf8("위클리벨리코르"))));
    t.push_back(Row(QStringLiteral("weekly sheet banner"), QRect(360, 1093, 267, 57), 1, SheetBanner()));
    // All sheet labels are 19 px high. Only the role band label is drawn for the dark band.
    const struct
    {
        const char* name;
        int x, y, w;
        const char* label;
        bool dark;
    } sheetLabels[] = {
        {"weekly sheet physical label", 939, 40, 43, "신체", false},
        {"weekly sheet social label", 939, 20, 73, "사회.감정", false},
        {"weekly sheet mental label", 939, 0, 43, "정신", false},
        {"weekly sheet spiritual label", 983, 0, 43, "영적", false},
        {"weekly sheet role band label", 983, 40, 72, "역할과 목표", true},
        {"weekly sheet role label", 1014, 20, 35, "역할", false},
        {"weekly sheet goal band label", 1027, 0, 35, "목표", false},
    };
    for (const auto& l : sheetLabels)
        t.push_back(Row(QString::fromLatin1(l.name), QRect(l.x, l.y, l.w, 19), 1,
                        SheetLabel(QString::fromUtf8(l.label), l.dark)));
    // Unified search and address book: their view titles.
    t.push_back(Row(QStringLiteral("search view title"), QRect(704, 1528, 324, 71), 1,
                    ViewTitle(QStringLiteral("Search"), QString::fromUtf8("통합 검색"))));
    t.push_back(Row(QStringLiteral("address view title"), QRect(1044, 1528, 128, 71), 1,
                    ViewTitle(QStringLiteral("Address"), QString::fromUtf8("주소록"))));
    // The Outlook import dialog's title band and notes panel.
    t.push_back(Row(QStringLiteral("Outlook import title band"), QRect(0, 799, 400, 78), 1, OutlookImportTitle()));
    t.push_back(Row(QStringLiteral("Outlook import notes panel"), QRect(0, 877, 400, 173), 1, OutlookImportPanel()));

    // Date header: arrows (four states) and the big day digits.
    const struct
    {
        const char* name;
        int y;
        ArrowStyle style;
    } arrows[] = {{"date header", 258, ArrowStyle::Plain},
                  {"date range header alternate", 274, ArrowStyle::Alternate},
                  {"week header", 290, ArrowStyle::Week}};
    // Each header style gets a previous arrow at x 0 and a next arrow at x 58, four states each.
    // The three styles sit 16 px apart, from y 258 to 290.
    for (const auto& a : arrows) {
        t.push_back(Row(QString::fromLatin1(a.name) + QStringLiteral(" previous arrow"), QRect(0, a.y, 14, 14), 4,
                        DateArrow(false, a.style)));
        t.push_back(Row(QString::fromLatin1(a.name) + QStringLiteral(" next arrow"), QRect(58, a.y, 14, 14), 4,
                        DateArrow(true, a.style)));
    }
    const char* const digitRows[] = {"weekday digits", "Sunday and day-off digits", "Saturday digits"};
    // One row per day kind, 51 px apart (50 px cells and a 1 px gap), with ten states for the
    // digits 0-9. Kind 2 starts at y 435 + 2 = 437.
    for (int kind = 0; kind < 3; ++kind)
        t.push_back(Row(QString::fromLatin1(digitRows[kind]), QRect(201, 335 + 51 * kind, 37, 50), 10, DayDigit(kind)));

    // Alarm pop-up bell and the busy animation.
    t.push_back(Row(QStringLiteral("alarm bell"), QRect(118, 257, 15, 17), 1, AlarmBell(), Key::Bell,
                    QColor(238, 238, 238)));
    // Keyed on the busy colour rather than red. ProbeColor steers clear of this colour, as it does
    // for the bell's key above.
    t.push_back(Row(QStringLiteral("busy animation frames"), QRect(225, 650, 30, 30), 24, BusyFrame(), Key::Busy));

    // Task list icons.
    const QColor selection(249, 230, 163);
    // The selected variants use the selection colour as their matte. The unselected ones keep the
    // default white.
    t.push_back(Row(QStringLiteral("selected task priority tags"), QRect(0, 1195, 17, 13), 10, PriorityIcon(true),
                    Key::Red, selection));
    t.push_back(Row(QStringLiteral("task priority tags"), QRect(0, 1208, 17, 13), 10, PriorityIcon(false)));
    t.push_back(Row(QStringLiteral("selected task status icons"), QRect(0, 1225, 16, 16), 7, StatusIcon(true),
                    Key::Red, selection));
    t.push_back(Row(QStringLiteral("task status icons"), QRect(0, 1241, 16, 16), 7, StatusIcon(false)));
    t.push_back(Row(QStringLiteral("attachment clip"), QRect(81, 680, 16, 16), 1, AttachmentIcon()));
    // Task pane: its header in the day view and its label in the week view;
    // the status pop-up's choices and the carry-over list's arrow.
    t.push_back(Row(QStringLiteral("task pane header"), QRect(141, 212, 98, 30), 1,
                    PaneHeader(QString::fromUtf8("우선업무"))));
    t.push_back(Row(QStringLiteral("week task pane label"), QRect(955, 94, 58, 19), 1,
                    SidePaneLabel(QString::fromUtf8("우선업무"))));
    // Seven states, one per status 0-6, like the status icons.
    t.push_back(Row(QStringLiteral("task status choices"), QRect(192, 1225, 75, 16), 7, StatusChoice()));
    t.push_back(Row(QStringLiteral("status to set arrow"), QRect(419, 211, 9, 6), 1, StatusToSetArrow()));
    // List headers and numbered entry lists.
    t.push_back(Row(QStringLiteral("untitled header column"), QRect(1180, 0, 12, 15), 1, HeaderCheckBox()));
    t.push_back(Row(QStringLiteral("new entry hint"), QRect(134, 265, 172, 19), 1,
                    NewEntryHint(QString::fromUtf8("여기를 눌러 새 항목을 입력하세요"))));

    // Main-frame menu bar (four states each; the second block for deep bands).
    struct MenuKind
    {
        const char* name;
        int x, x2, y, w;
        const char* label;
    };
    // Each menu has a light-block cell at x and a deep-block cell at x2, which is 567 px further
    // right. View, for example, moves from 230 to 797.
    const MenuKind menus[] = {{"File menu button", 0, 567, 1259, 57, "파일"},
                              {"Tools menu button", 0, 567, 1287, 57, "도구"},
                              {"Exchange menu button", 0, 567, 1315, 82, "자료 교환"},
                              {"View menu button", 230, 797, 1259, 70, "보기"},
                              {"Help menu button", 0, 567, 1343, 70, "도움말"}};
    for (const MenuKind& m : menus) {
        for (bool second : {false, true}) {
            // The matte is the block's neutral from BandMatte, so the kept edge pixels blend
            // toward a colour close to the band.
            t.push_back(Row(Block(QString::fromLatin1(m.name), second), QRect(second ? m.x2 : m.x, m.y, m.w, 26), 4,
                            MenuButton(ko(m.label), second), Key::Red, BandMatte(second)));
        }
    }

    // Main-frame tool bar.
    struct ToolKind
    {
        const char* name;
        int x, y, w;
        const char* label;
        Glyph glyph;
    };
    const ToolKind tools[] = {{"search tool-bar button", 0, 1399, 99, "통합 검색", Glyph::Search},
                              {"print tool-bar button", 0, 1440, 102, "인쇄", Glyph::Printer},
                              {"mobile sync tool-bar button", 409, 1440, 123, "모바일 동기화", Glyph::Phone},
                              {"Outlook import tool-bar button", 0, 1522, 138, "아웃룩 가져오기", Glyph::Envelope},
                              {"address book tool-bar button", 0, 1563, 102, "주소록", Glyph::Book}};
    for (const ToolKind& k : tools) {
        for (bool second : {false, true}) {
            // Deep-block cells sit 265 px right and 405 px down from the light ones. The search
            // button, for example, moves from (0, 1399) to (265, 1804).
            const QRect cell = second ? QRect(k.x + 265, k.y + 405, k.w, 39) : QRect(k.x, k.y, k.w, 39);
            t.push_back(Row(Block(QString::fromLatin1(k.name), second), cell, 4,
                            ToolBarButton(ko(k.label), k.glyph, second), Key::Red, BandMatte(second)));
        }
    }

    // Tab strip: one set for every colour row.
    struct TabKind
    {
        const char* name;
        int y, w;
        const char* label;
    };
    const TabKind tabs[] = {{"day view tab", 1620, 66, "Day"},
                            {"week view tab", 1670, 65, "Week"},
                            {"month view tab", 1720, 65, "Month"},
                            {"weekly plan tab", 1770, 127, "WeeklyVellicor"},
                            {"main tasks tab", 1820, 66, "주요업무"},
                            {"goals tab", 1870, 65, "목표 설정"},
                            {"mission tab", 1920, 65, "사명서"},
                            {"daily records tab", 1970, 65, "기록사항"}};
    // Eight tabs stacked 50 px apart from y 1620. Each is 32 px high with four states, and all
    // share one grey matte.
    for (const TabKind& k : tabs)
        t.push_back(Row(QString::fromLatin1(k.name), QRect(0, k.y, k.w, 32), 4, TabButton(ko(k.label)), Key::Red,
                        QColor(170, 176, 184)));

    // Main-frame border blocks, one per colour row (x0 = 201 + 35 * row).
    const struct
    {
        const char* name;
        int dx, y, w, h;
        FramePiece piece;
    } pieces[] = {{"top-left corner", 0, 488, 10, 117, FramePiece::TopLeft},
                  {"top edge", 12, 488, 10, 30, FramePiece::Top},
                  {"top-right corner", 24, 488, 10, 117, FramePiece::TopRight},
                  {"left edge", 0, 607, 10, 10, FramePiece::Left},
                  {"right edge", 24, 607, 10, 10, FramePiece::Right},
                  {"bottom-left corner", 0, 619, 10, 30, FramePiece::BottomLeft},
                  {"bottom edge", 12, 619, 10, 30, FramePiece::Bottom},
                  {"bottom-right corner", 24, 619, 10, 30, FramePiece::BottomRight}};
    // Each piece repeats every 35 px, so colour row n's block starts at 201 + 35 * n, with pieces
    // at offsets 0, 12 and 24. Colour row 22's top-right corner lands at 201 + 770 + 24 = 995.
    for (const auto& piece : pieces)
        t.push_back(Repeated(kFramePrefix + QString::fromLatin1(piece.name),
                             QRect(201 + piece.dx, piece.y, piece.w, piece.h), 35, FrameBlockPiece(piece.piece)));
    // The band columns repeat with the same 35 px step as the border blocks. The menu column at
    // (203, 495) lies inside the top-left corner piece (201, 488, 10 x 117), an overlap that
    // OverlapAllowed accepts.
    t.push_back(Repeated(kMenuColumn, QRect(203, 495, 1, 26), 35, MenuBackColumn()));
    t.push_back(Repeated(kToolBarColumn, QRect(214, 518, 6, 39), 35, ToolBarBackColumn()));
    t.push_back(Repeated(kTabColumn, QRect(214, 557, 1, 48), 35, TabStripBackColumn()));
    return t;
}

} // namespace

const std::vector<CellRow>& SkinCellTable()
{
    // Built on the first call and shared afterwards. C++ runs this static initialisation once,
    // even with concurrent callers.
    static const std::vector<CellRow> table = BuildTable();
    return table;
}

bool OverlapAllowed(const QString& a, const QString& b)
{
    // Checks a and b in both orders, so callers may pass the two names either way round.
    auto pair = [&](const QString& x, const QString& y) { return (a == x && b == y) || (a == y && b == x); };
    // The three show/hide toggle pairs may overlap because they share one strip of cells.
    if (pair(kTaskShow, kTaskHide) || pair(kScheduleShow, kScheduleHide) || pair(kRecordShow, kRecordHide))
        return true;
    auto isColumn = [](const QString& n) { return n == kMenuColumn || n == kToolBarColumn || n == kTabColumn; };
    // Any band column may overlap any border piece; pieces are matched by the prefix their names
    // share. Every other pair returns false, including a row paired with itself.
    return (isColumn(a) && b.startsWith(kFramePrefix)) || (isColumn(b) && a.startsWith(kFramePrefix));
}

} // namespace atlas
