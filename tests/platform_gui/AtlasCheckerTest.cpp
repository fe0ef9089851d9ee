// The build-time checks of the skin atlas.
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/gui/SkinAtlas.h"
#include "tools/atlas/AtlasChecks.h"
#include "tools/atlas/AtlasRender.h"
#include "tools/atlas/AtlasTable.h"

namespace {

// Builds a table row whose painter fills its whole cell with one colour, so each case decides
// exactly which pixels the checks see; step is stored as repeatStep. The lambda copies colour, so
// the row keeps it after this call returns.
atlas::CellRow Flat(const QString& name, QRect first, atlas::Key key, QColor colour, int step = 0)
{
    atlas::CellRow row;
    row.name = name;
    row.first = first;
    row.key = key;
    row.repeatStep = step;
    row.painter = [colour](QPainter& p, const atlas::CellArgs& a) {
        p.fillRect(QRect(QPoint(0, 0), a.size), colour);
    };
    return row;
}

} // namespace

TEST(AtlasChecker, PlantedFaultsFail)
{
    using atlas::Key;
    const QColor grey(120, 120, 120);
    // Each case names the fault, gives a table, and gives a piece of text that one of the faults
    // must contain; a null expected means the table must pass with no faults at all. In the
    // overlap case a spans x 0 to 19 and b starts at 19, so they share one column.
    const struct
    {
        const char* fault;
        std::vector<atlas::CellRow> table;
        const char* expected;
    } cases[] = {
        {"clean", {Flat("a", QRect(0, 0, 20, 20), Key::Red, grey), Flat("b", QRect(20, 0, 20, 20), Key::Red, grey)}, nullptr},
        {"overlap", {Flat("a", QRect(0, 0, 20, 20), Key::Red, grey), Flat("b", QRect(19, 5, 20, 20), Key::Red, grey)}, "overlaps"},
        {"off the canvas", {Flat("a", QRect(1190, 2040, 20, 20), Key::Red, grey)}, "off the canvas"},
        {"repeated off the canvas", {Flat("column", QRect(900, 0, 1, 10), Key::None, grey, 35)}, "off the canvas"},
        {"red in a stretched column", {Flat("column", QRect(300, 300, 1, 25), Key::None, QColor(255, 0, 0), 1)}, "pure red"},
        {"strip key colour", {Flat("a", QRect(0, 0, 20, 20), Key::Red, QColor(32, 0, 204))}, "RGB(32,0,204)"},
        {"busy key elsewhere", {Flat("a", QRect(0, 0, 20, 20), Key::Red, QColor(225, 217, 209))}, "busy key"},
        {"bell key elsewhere", {Flat("a", QRect(0, 0, 20, 20), Key::Red, QColor(243, 243, 242))}, "bell key"},
    };
    // Each table is rendered at scale 1 and both the geometry and the pixel checks run on it, so a
    // case may trip either one.
    for (const auto& c : cases) {
        const QImage image = atlas::RenderAtlas(c.table, 1);
        QStringList faults = atlas::CheckGeometry(c.table);
        faults += atlas::CheckPixels(image, c.table, 1);
        if (!c.expected) {
            EXPECT_TRUE(faults.isEmpty()) << c.fault << ": " << faults.join(u'\n').toStdString();
            continue;
        }
        // ASSERT ends the test here, so the contains check below never runs on an empty list.
        ASSERT_FALSE(faults.isEmpty()) << c.fault;
        EXPECT_TRUE(faults.join(u'\n').contains(QLatin1String(c.expected))) << c.fault << ": "
                                                                           << faults.join(u'\n').toStdString();
    }
    // Shared strips and the columns inside a frame block may overlap.
    EXPECT_TRUE(atlas::OverlapAllowed(QStringLiteral("priority-task show toggle"),
                                      QStringLiteral("priority-task hide toggle")));
    EXPECT_TRUE(atlas::OverlapAllowed(QStringLiteral("menu-bar background column"),
                                      QStringLiteral("main-frame border top-left corner")));
    // Two ordinary buttons get no such allowance.
    EXPECT_FALSE(atlas::OverlapAllowed(QStringLiteral("OK button"), QStringLiteral("cancel button")));
}

TEST(AtlasChecker, ColourChecksCatchLowContrast)
{
    CSkinAtlas built;
    ASSERT_TRUE(built.LoadBuiltIn());
    // convertToFormat returns a separate image, so the painting below changes only this copy and
    // not the loaded atlas; the untouched copy must pass first, so any fault found later comes
    // from the three patches.
    QImage image = built.Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(atlas::CheckColours(image).isEmpty());
    // A dark caption strip under the black title, and a mid-grey tool-bar band.
    QPainter p(&image);
    p.fillRect(QRect(201 + 3, 650, 1, 25), QColor(40, 40, 40));
    p.fillRect(QRect(214 + 35 * 15, 518, 6, 39), QColor(150, 150, 150));
    p.fillRect(QRect(203, 500, 1, 1), QColor(1, 2, 3));
    // Painting is ended before the checks read the image.
    p.end();
    // Each of the three patches must raise its own fault; the messages are joined so one contains
    // call can find each.
    const QString faults = atlas::CheckColours(image).join(u'\n');
    EXPECT_TRUE(faults.contains(QStringLiteral("colour row 3: title contrast"))) << faults.toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("colour row 15: label contrast"))) << faults.toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("colour row 0: the menu column is not flat"))) << faults.toStdString();
}

TEST(AtlasChecker, TheProgramAtlasPassesEveryCheck)
{
    CSkinAtlas built;
    ASSERT_TRUE(built.LoadBuiltIn());
    // The 2x resource is handed to CheckAtlas as well, so the built-in atlas must come with one.
    ASSERT_TRUE(built.Has2x());
    QImage image2x(QStringLiteral(":/skin/atlas@2x.png"));
    const QStringList faults = atlas::CheckAtlas(built.Image(), image2x, atlas::SkinCellTable());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The raw pixels this program links in, and the picture in the
    // resource, are what the generator draws, pixel for pixel: neither stale
    // nor read with the wrong size or row length.
    const QImage drawn = atlas::RenderAtlas(atlas::SkinCellTable(), 1);
    EXPECT_EQ(built.Image().format(), QImage::Format_RGB32);  // the raw pixels; the decoded picture is ARGB32
    // QImage equality compares contents, so any stale or misread pixel breaks it.
    EXPECT_TRUE(built.Image() == drawn);
    EXPECT_TRUE(QImage(QStringLiteral(":/skin/atlas.png")) == drawn);
    // The extent the kit and the main frame use.
    QRect extent;
    // The extent is the union of every repeat of every row, starting from an empty QRect.
    for (const atlas::CellRow& row : atlas::SkinCellTable())
        for (int ci = 0; ci < row.Repeats(); ++ci)
            extent |= row.Extent(ci);
    // A width of 1199 leaves the rightmost column of the 1200-wide picture unused; SkinAtlasTest
    // reads pure red there.
    EXPECT_EQ(extent, QRect(0, 0, 1199, 2007));
}
