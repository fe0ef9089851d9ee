/*
 * Builds the print library's cell table and draws it. BuildPrintTable lists the report header
 * strips, the month-title glyphs and the setup dialog's buttons as CellRow entries, and
 * PrintCellTable keeps one copy of that list. RenderPrintImage paints each state of each row on
 * its own transparent layer at scale 1 and hands it to ComposeCell on a white canvas. The
 * lettering painters fill their own white ground, and the buttons reuse TextButton from the skin
 * painters. RenderPrintIcon stands apart and draws the 32 x 32 printer icon directly.
 */
#include "tools/atlas/AtlasPrintTable.h"

#include <QPainter>
#include <QPainterPath>

#include "tools/atlas/AtlasPainters.h"
#include "tools/atlas/AtlasRender.h"

namespace atlas {

namespace {

// Dark enough to stay legible once the strip is turned grey.
const QColor kLetterInk(38, 42, 52);
const QColor kPrintAccent(187, 85, 3);

// Title lettering in the heaviest weight. The size is set in pixels, so the glyphs keep one size
// in the image whatever the screen's DPI.
QFont Lettering(int px)
{
    QFont f(QStringLiteral("NanumGothic"));
    f.setPixelSize(px);
    f.setWeight(QFont::Black);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A header strip: the report's name in title lettering with a rule under it.
Painter HeaderLettering(const QString& text)
{
    return [text](QPainter& p, const CellArgs& a) {
        p.fillRect(QRect(QPoint(0, 0), a.size), Qt::white);
        QFont f = Lettering(44);
        // Shrinks the font 2 px at a time from 44 px until the text fits the strip less 8 px on
        // each side. It stops at 12 px even if the text still overflows. For the 210 px month
        // header the budget is 194 px.
        while (f.pixelSize() > 12 && QFontMetrics(f).horizontalAdvance(text) > a.size.width() - 16)
            f.setPixelSize(f.pixelSize() - 2);
        p.setFont(f);
        p.setPen(kLetterInk);
        // The text box ends 10 px above the bottom, so the lettering is centred above the accent
        // rule rather than over it.
        p.drawText(QRect(8, 0, a.size.width() - 16, a.size.height() - 10), Qt::AlignLeft | Qt::AlignVCenter, text);
        // A 4 px rule that starts 9 px above the bottom, leaving 5 px of white under it. It spans
        // the same inset width as the text.
        p.fillRect(QRect(8, a.size.height() - 9, a.size.width() - 16, 4), kPrintAccent);
    };
}

// One glyph of the month title (a digit or a mark), centred in its cell.
Painter Glyph(const QString& text)
{
    return [text](QPainter& p, const CellArgs& a) {
        p.fillRect(QRect(QPoint(0, 0), a.size), Qt::white);
        // A lone digit gets 54 px. Anything else, such as the one-syllable month and year marks,
        // gets 40 px.
        p.setFont(Lettering(text.size() == 1 && text.at(0).isDigit() ? 54 : 40));
        p.setPen(kLetterInk);
        p.drawText(QRect(QPoint(0, 0), a.size), Qt::AlignCenter, text);
    };
}

// Sets only these fields; matte and repeatStep keep whatever CellRow initialises them to.
CellRow PrintRow(const QString& name, QRect first, int states, Painter painter, Key key)
{
    CellRow row;
    row.name = name;
    row.first = first;
    row.states = states;
    row.key = key;
    row.painter = std::move(painter);
    return row;
}

std::vector<CellRow> BuildPrintTable()
{
    auto ko = [](const char* utf8) { return QString::fromUtf8(utf8); };
    std::vector<CellRow> t;
    t.push_back(PrintRow(QStringLiteral("month report header"), QRect(308, 0, 210, 69), 1,
                         HeaderLettering(QStringLiteral("Month")), Key::None));
    t.push_back(PrintRow(QStringLiteral("priority-task report header"), QRect(518, 0, 250, 69), 1,
                         HeaderLettering(ko("우선업무")), Key::None));
    t.push_back(PrintRow(QStringLiteral("schedule report header"), QRect(768, 0, 243, 69), 1,
                         HeaderLettering(ko("예정일정")), Key::None));
    t.push_back(PrintRow(QStringLiteral("mission report header"), QRect(0, 240, 315, 69), 1,
                         HeaderLettering(ko("사명서")), Key::None));
    t.push_back(PrintRow(QStringLiteral("daily-record report header"), QRect(315, 240, 415, 69), 1,
                         HeaderLettering(ko("기록사항")), Key::None));
    // Ten digit cells, each 37 px wide, sit side by side from x 0. Digit 9 covers 333-369, so the
    // month mark starts at 370.
    for (int d = 0; d < 10; ++d)
        t.push_back(PrintRow(QStringLiteral("month title digit %1").arg(d), QRect(37 * d, 356, 37, 69), 1,
                             Glyph(QString::number(d)), Key::None));
    t.push_back(PrintRow(QStringLiteral("month title month mark"), QRect(370, 356, 54, 69), 1, Glyph(ko("월")),
                         Key::None));
    t.push_back(PrintRow(QStringLiteral("month title year mark"), QRect(424, 356, 54, 69), 1, Glyph(ko("년")),
                         Key::None));
    // Three-state buttons keyed on red. Wherever a button layer is under half alpha, the pixel
    // becomes pure red even on this white canvas.
    t.push_back(PrintRow(QStringLiteral("preview button"), QRect(0, 458, 50, 20), 3, TextButton(ko("미리보기"), false),
                         Key::Red));
    t.push_back(PrintRow(QStringLiteral("print button"), QRect(0, 480, 50, 20), 3, TextButton(ko("인쇄"), true),
                         Key::Red));
    t.push_back(PrintRow(QStringLiteral("message OK button"), QRect(0, 502, 50, 20), 3, TextButton(ko("확인"), true),
                         Key::Red));
    t.push_back(PrintRow(QStringLiteral("cancel button"), QRect(0, 524, 50, 20), 3, TextButton(ko("취소"), false),
                         Key::Red));
    return t;
}

} // namespace

const std::vector<CellRow>& PrintCellTable()
{
    // Built on the first call and kept for the program's lifetime. C++ runs this static
    // initialisation once, even with concurrent callers.
    static const std::vector<CellRow> table = BuildPrintTable();
    return table;
}

QImage RenderPrintImage(const std::vector<CellRow>& table)
{
    QImage canvas(kPrintCanvasWidth, kPrintCanvasHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (const CellRow& row : table) {
        // Only colour index 0 is passed, and Repeats() is not consulted, so each row yields its
        // states once.
        for (int s = 0; s < row.states; ++s) {
            QImage layer(row.first.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            {
                // The painter lives in its own scope, so it has finished drawing on the layer
                // before ComposeCell reads it.
                QPainter p(&layer);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                row.painter(p, CellArgs{s, 0, row.first.size()});
            }
            ComposeCell(canvas, row.StateCell(s, 0).topLeft(), layer, row.key, row.matte);
        }
    }
    return canvas;
}

QImage RenderPrintIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A printer: the paper, the body and the tray.
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    // Half-pixel coordinates centre the 1.2 px outlines on pixel rows, which keeps the edges
    // sharp.
    p.drawRect(QRectF(8.5, 3.5, 15, 10));
    p.setBrush(QColor(120, 128, 140));
    p.drawRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2);
    p.setBrush(Qt::white);
    // The tray is drawn after the body, so it covers the body's lower edge.
    p.drawRect(QRectF(8.5, 20.5, 15, 8));
    // Two accent lines on the tray's sheet stand for printed text.
    p.setPen(QPen(kPrintAccent, 1.5));
    p.drawLine(QPointF(11, 24), QPointF(21, 24));
    p.drawLine(QPointF(11, 26.5), QPointF(18, 26.5));
    return icon;
}

} // namespace atlas
