// The DXF entity parser: one table row per entity kind (group stream in, item fields
// out), the same rows read from both binary encodings, and damaged or cut entities.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/dxf_entity_reader.h"
#include "dxf/dxf_text_encoding.h"
#include "geometry/geometry_internal.h"
#include "test_support/drawing_fixture.h"
#include "dxf_test_support.h"
#include "osmark/testing.h"

namespace entity_parser_tests {

namespace {

using dxf_test::Group;
using halvern_test::Drawing;
using halvern_test::expect_point;
using halvern_test::FailingAllocations;

// Several checks compare angles with EXPECT_EQ against multiples of this constant (a full circle
// is exactly 2 * kPi), so it is written out to the full precision of a double.
constexpr double kPi = 3.141592653589793;
// Tolerance for values that pass through trigonometry, angle normalisation or a degree conversion;
// plain copies and sums of small integers are compared exactly instead.
constexpr double kNear = 1e-9;

// Copies the ib_N item pointers the buffer holds into a vector, so a check can take its size and
// index it like any container. An empty buffer gives an empty vector. The vector only points into
// the buffer, so it is valid only while the Drawing lives.
std::vector<const ItemRec*> items_of(const ItemBufferRec& buffer)
{
    return std::vector<const ItemRec*>(buffer.ib_Items, buffer.ib_Items + buffer.ib_N);
}

// An entity's groups between its own 0 group and a closing 0 EOF.
std::vector<Group> entity(const char* name, std::vector<Group> groups)
{
    // The name goes first as a group of code 0, which is what starts an entity; for example
    // entity("POINT", {{10, "3"}}) gives 0 POINT, 10 3, 0 EOF. The closing EOF gives the reader a
    // 0 group at which the entity ends.
    groups.insert(groups.begin(), Group{0, name});
    groups.push_back(Group{0, "EOF"});
    return groups;
}

// Builds one VERTEX entity per inner list: a 0 VERTEX group, then that list's groups in order. No
// POLYLINE head and no SEQEND are added, so callers concat those around it. An empty inner list
// gives a bare VERTEX.
std::vector<Group> vertices(std::vector<std::vector<Group>> list)
{
    std::vector<Group> groups;
    for (auto& vertex : list) {
        groups.push_back(Group{0, "VERTEX"});
        groups.insert(groups.end(), vertex.begin(), vertex.end());
    }
    return groups;
}

// Appends second to a copy of first and returns it; nested calls chain a head, its vertices and a
// tail into one stream. Each entity() ends in 0 EOF, so joining two of them leaves an EOF group
// between the entities.
std::vector<Group> concat(std::vector<Group> first, const std::vector<Group>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The fields of an item as text, to compare what two streams made.
std::string describe(const ItemRec& item)
{
    // The binary test joins these texts, one item per line, and compares the joined text of each
    // encoding with the ASCII one.
    return dxf_test::describe_item(item, dxf_test::Provenance::Included);
}

using Check = std::function<void(const std::vector<const ItemRec*>&, DXFDrawingRec&)>;

// A table row: a stream of groups, the check run on the items parsed from it, and the base the
// coordinates are read relative to. The same rows drive both the ASCII test and the binary
// comparison.
struct EntityRow {
    // Shown through SCOPED_TRACE, so a failing check names its row.
    const char* name;
    // Held without an encoding; each test turns them into bytes through dxf_test::ascii or
    // dxf_test::binary before parsing.
    std::vector<Group> groups;
    // Receives the parsed items in buffer order and the drawing, so it can look up layer, line
    // type and block names that items hold as indices or pointers.
    Check check;
    // Passed to parse_entities as the base point; coordinates come out relative to it, so the
    // ELLIPSE row's centre (15, 20) with base (10, 20) reads as (5, 0). Zero for most rows.
    Point3DRec offset = {};
    // Binary files hold 16-bit counts: rows with wider ones read differently there.
    bool same_in_binary = true;
};

// A single item of the type; the rest of the check runs on it.
Check one(int32_t type, std::function<void(const ItemRec&)> check)
{
    // The lambda captures the type and the inner check by value, since it outlives the call that
    // built it; the drawing parameter goes unused.
    return [type, check](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
        // A failing ASSERT returns from this lambda only, so the loop over rows moves on to the
        // next row instead of calling check on a missing or wrong item.
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(items[0]->it_Header.ih_ItemType, type);
        check(*items[0]);
    };
}

// The check for streams that must make no item: names that are not entities, entities with nothing
// to show, and meshes or polylines without usable vertices.
Check none()
{
    return [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
        EXPECT_TRUE(items.empty());
    };
}

// Built once, on the first call, as a function-local static, and read by both table tests.
const std::vector<EntityRow>& entity_rows()
{
    // clang-format off
    static const std::vector<EntityRow> rows = {
        {"LINE with the common groups",
         entity("LINE", {{8, "WALLS"}, {62, "3"}, {6, "DASHED"}, {10, "1"}, {20, "2"}, {30, "3"},
                         {11, "4"}, {21, "5"}, {31, "6"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec& drawing) {
             // The first row covers the common groups: 8 layer, 62 colour, 6 line type, then start
             // and end points.
             ASSERT_EQ(items.size(), 1u);
             const ItemRec& line = *items[0];
             EXPECT_EQ(line.it_Header.ih_ItemType, DXFItemLine);
             // ih_Layer and ih_LineType are indices into the drawing's tables, so the names are
             // read back through the drawing rather than from the item.
             EXPECT_STREQ(drawing.dxf_LayerTable.lt_Layers[line.it_Header.ih_Layer]->ld_Name, "WALLS");
             EXPECT_STREQ(drawing.dxf_LineTypeTable.lt_LineTypes[line.it_Header.ih_LineType]->ld_Name,
                          "DASHED");
             EXPECT_EQ(line.it_Header.ih_Colour, 3);
             EXPECT_EQ(line.it_Header.ih_Line, 1) << "the line of the entity's 0 code";
             // Every row parses into a fresh drawing, so this line is the drawing's first item and
             // gets ID 1.
             EXPECT_EQ(line.it_Header.ih_ID, 1u);
             expect_point(line.it_Line.ln_Start, 1, 2, 3);
             expect_point(line.it_Line.ln_End, 4, 5, 6);
         }},
        {"an entity without a colour is BYLAYER",
         entity("LINE", {{8, "WALLS"}, {10, "1"}, {11, "2"}}), one(DXFItemLine, [](const ItemRec& item) {
             // With no 62 group the colour defaults to the BYLAYER constant, not to 0.
             EXPECT_EQ(item.it_Header.ih_Colour, DXFColourByLayer);
         })},
        {"an entity of colour 0 is BYBLOCK",
         entity("LINE", {{62, "0"}, {10, "1"}, {11, "2"}}), one(DXFItemLine, [](const ItemRec& item) {
             // Colour 0 from the file does not stay 0: it becomes the BYBLOCK constant.
             EXPECT_EQ(item.it_Header.ih_Colour, DXFColourByBlock);
         })},
        {"3DLINE", entity("3DLINE", {{10, "1"}, {11, "2"}}), one(DXFItemLine, [](const ItemRec& item) {
             // 3DLINE reads as a plain line; with only 11 given, the end's missing 21 and 31 stay
             // 0.
             expect_point(item.it_Line.ln_End, 2, 0, 0);
         })},
        {"POINT", entity("POINT", {{10, "3"}, {20, "4"}}), one(DXFItemPoint, [](const ItemRec& item) {
             // POINT without a 30 group: z stays 0.
             expect_point(item.it_Point.pt_Point, 3, 4, 0);
         })},
        {"CIRCLE is a full arc", entity("CIRCLE", {{10, "1"}, {20, "2"}, {30, "5"}, {40, "3"}}),
         one(DXFItemArc, [](const ItemRec& item) {
             // The 30 group of 5 does not reach the centre, which comes out at z 0; the radius is
             // kept, and the sweep is a full counter-clockwise turn from 0 to exactly 2 * kPi.
             expect_point(item.it_Arc.ar_Centre, 1, 2, 0);
             EXPECT_EQ(item.it_Arc.ar_Radius, 3.0);
             EXPECT_EQ(item.it_Arc.ar_Start, 0.0);
             EXPECT_EQ(item.it_Arc.ar_End, 2 * kPi);
             EXPECT_EQ(item.it_Arc.ar_Dir, 1);
         })},
        {"ARC in degrees", entity("ARC", {{40, "1"}, {50, "90"}, {51, "0"}}),
         one(DXFItemArc, [](const ItemRec& item) {
             // Degrees times the degree factor written out, compared exactly: 90 degrees gives
             // exactly 90 times this constant. An end below the start is kept as given.
             EXPECT_EQ(item.it_Arc.ar_Start, 90 * 0.0174532925199433);
             EXPECT_EQ(item.it_Arc.ar_End, 0.0);
         })},
        {"ARC under the mirrored extrusion",
         entity("ARC", {{10, "1"}, {20, "1"}, {40, "1"}, {50, "0"}, {51, "90"}, {210, "0"},
                        {220, "0"}, {230, "-1"}}),
         one(DXFItemArc, [](const ItemRec& item) {
             // Extrusion (0, 0, -1) mirrors x: the centre (1, 1) becomes (-1, 1), and an angle t
             // becomes pi - t, so 0 and 90 degrees turn into pi and pi/2. These come out as end
             // and start, keeping the sweep counter-clockwise (ar_Dir 1).
             expect_point(item.it_Arc.ar_Centre, -1, 1, 0);
             EXPECT_NEAR(halvern::DXFNormaliseAngle(item.it_Arc.ar_Start), kPi / 2, kNear);
             EXPECT_NEAR(halvern::DXFNormaliseAngle(item.it_Arc.ar_End), kPi, kNear);
             EXPECT_EQ(item.it_Arc.ar_Dir, 1);
         })},
        {"ELLIPSE inside a block",
         entity("ELLIPSE", {{10, "15"}, {20, "20"}, {11, "5"}, {21, "0"}, {40, "0.5"}}),
         one(DXFItemEllipse, [](const ItemRec& item) {
             // Centre (15, 20) less the block base (10, 20) is (5, 0); the major axis (5, 0) is a
             // vector from the centre, so the base does not shift it. Without 41 and 42 the
             // ellipse is whole, 0 to 2 * kPi, and el_Angle is the axis direction, 0 along x.
             expect_point(item.it_Ellipse.el_Centre, 5, 0, 0);
             expect_point(item.it_Ellipse.el_MajorAxis, 5, 0, 0);
             EXPECT_EQ(item.it_Ellipse.el_Ratio, 0.5);
             EXPECT_EQ(item.it_Ellipse.el_Start, 0.0);
             EXPECT_EQ(item.it_Ellipse.el_End, 2 * kPi);
             EXPECT_EQ(item.it_Ellipse.el_Angle, 0.0);
             EXPECT_EQ(item.it_Ellipse.el_Dir, 1);
         }),
         Point3DRec{10, 20, 0}},
        {"ELLIPSE parameters in radians",
         entity("ELLIPSE", {{11, "0"}, {21, "2"}, {41, "-1.5707963267948966"}, {42, "6.283185307179586"}}),
         one(DXFItemEllipse, [](const ItemRec& item) {
             // Parameter 41 of -pi/2 comes back one turn later as 1.5 * pi, and 42 of 2 * pi as
             // exactly 0. The major axis (0, 2) points along y, so el_Angle is pi/2.
             EXPECT_NEAR(item.it_Ellipse.el_Start, 1.5 * kPi, kNear);
             EXPECT_EQ(item.it_Ellipse.el_End, 0.0);
             EXPECT_NEAR(item.it_Ellipse.el_Angle, kPi / 2, kNear);
         })},
        {"TEXT estimates its far corner",
         entity("TEXT", {{1, "abc"}, {10, "1"}, {20, "1"}, {40, "2"}}), one(DXFItemText, [](const ItemRec& item) {
             // Three letters at height 2, each taken as wide as the height: x is 1 + 3 * 2 = 7 and
             // y is 1 + 2 = 3.
             expect_point(item.it_Text.tx_Point2, 7, 3, 0);
             EXPECT_STREQ(item.it_Text.tx_Text, "abc");
             // The text is stored right behind the TextRec, inside the item's own allocation.
             EXPECT_EQ(item.it_Text.tx_Text, reinterpret_cast<const char*>(&item.it_Text + 1));
             EXPECT_EQ(item.it_Text.tx_Flags, 0u);
         })},
        {"TEXT whose second point lies on the axes",
         concat(entity("TEXT", {{1, "ab"}, {10, "5"}, {20, "5"}, {11, "0"}, {21, "0"}, {40, "2"}, {72, "1"}}),
                entity("TEXT", {{1, "ab"}, {10, "5"}, {20, "5"}, {11, "0"}, {40, "2"}})),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // The second TEXT lacks 21: x keeps the given 0 and y is estimated as in the row
             // before, base 5 plus height 2, giving 7.
             ASSERT_EQ(items.size(), 2u);
             // Both 11 and 21 are given, so the second point stays at the origin rather than being
             // taken as missing.
             expect_point(items[0]->it_Text.tx_Point2, 0, 0, 0);
             // Only the missing coordinate is estimated.
             expect_point(items[1]->it_Text.tx_Point2, 0, 7, 0);
         }},
        {"TEXT keeps a second point it is given",
         entity("TEXT", {{1, "ab"}, {10, "1"}, {20, "1"}, {11, "4"}, {21, "9"}, {31, "7"},
                         {40, "2"}, {50, "30"}, {51, "15"}, {72, "2"}, {73, "3"}, {71, "6"}}),
         one(DXFItemText, [](const ItemRec& item) {
             // A given second point is kept, but its 31 of 7 does not reach it: z is 0. The 50 and
             // 51 groups of 30 and 15 degrees come back as pi/6 and pi/12.
             expect_point(item.it_Text.tx_Point2, 4, 9, 0);
             EXPECT_NEAR(item.it_Text.tx_Rotation, kPi / 6, kNear);
             EXPECT_NEAR(item.it_Text.tx_Oblique, kPi / 12, kNear);
             // 72 of 2 gives right and 73 of 3 top alignment; 71 of 6 holds the mirror bits 2 and
             // 4 together, so the item is both backward and upside-down.
             EXPECT_EQ(item.it_Text.tx_Flags, uint32_t{DXFTextRight | DXFTextTop | DXFTextBackward |
                                                      DXFTextUpsideDown});
         })},
        {"MTEXT attached in the middle centre",
         entity("MTEXT", {{1, "first"}, {1, "abc"}, {10, "0"}, {20, "0"}, {40, "2"}, {41, "99"},
                          {42, "10"}, {71, "5"}}),
         one(DXFItemText, [](const ItemRec& item) {
             // Aligned on the middle of its base line, half a height below the point;
             // the first point starts a base line three heights long.
             expect_point(item.it_Text.tx_Point, -3, -1, 0);
             // As for centred TEXT, the second point is the alignment point, the middle of the
             // base line at x 0. The width is the smaller of the estimate and group 42: 3 letters
             // at height 2 give 6 against 10, so 6.
             expect_point(item.it_Text.tx_Point2, 0, -1, 0);
             EXPECT_EQ(item.it_Text.tx_Flags, uint32_t{DXFTextCentre});
             EXPECT_STREQ(item.it_Text.tx_Text, "abc") << "the last text group wins";
             // The height comes from 40 as given.
             EXPECT_EQ(item.it_Text.tx_Height, 2.0);
         })},
        {"MTEXT attached top right, no wider than its widest line",
         entity("MTEXT", {{1, "abcdef"}, {10, "10"}, {20, "10"}, {40, "2"}, {42, "8"}, {71, "3"}}),
         one(DXFItemText, [](const ItemRec& item) {
             // Attached top right (71 of 3): 6 letters at height 2 give 12, but 42 limits the
             // width to 8, so the line runs from x 2 to the attachment x 10, its base line one
             // height below the top at y 8.
             expect_point(item.it_Text.tx_Point, 2, 8, 0);
             expect_point(item.it_Text.tx_Point2, 10, 8, 0);
             EXPECT_EQ(item.it_Text.tx_Flags, uint32_t{DXFTextRight});
         })},
        {"MTEXT text in chunks",
         entity("MTEXT", {{3, "one "}, {1, " three"}, {3, "tw"}, {3, "o"}, {40, "1"}}),
         one(DXFItemText, [](const ItemRec& item) {
             // The pieces join as "one " + "tw" + "o" + " three".
             EXPECT_STREQ(item.it_Text.tx_Text, "one two three")
                 << "every 3 group in order, then the last 1 group, blanks at the cuts kept";
         })},
        {"MTEXT with a byte of the code page and a character number",
         concat(entity("MTEXT", {{1, "caf\xE9"}, {40, "1"}}),
                entity("MTEXT", {{1, "50%%176 \\P%%%"}, {40, "1"}})),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // The second MTEXT breaks at \P into two items, so two entities give three.
             ASSERT_EQ(items.size(), 3u);
             // With no code page declared, the lone high byte reads as its ANSI_1252 letter.
             EXPECT_STREQ(items[0]->it_Text.tx_Text, "caf\u00E9");
             // %%176 gives the character numbered 176, and the blank before \P stays with the
             // first line.
             EXPECT_STREQ(items[1]->it_Text.tx_Text, "50\u00B0 ");
             // Three percent signs with no digits behind them stay as written.
             EXPECT_STREQ(items[2]->it_Text.tx_Text, "%%%");
         }},
        {"MTEXT of a 1 group alone with blanks at its start",
         entity("MTEXT", {{1, "  lead"}, {40, "1"}}), one(DXFItemText, [](const ItemRec& item) {
             // Unlike the cuts between chunks, a lone 1 group keeps its leading blanks as well.
             EXPECT_STREQ(item.it_Text.tx_Text, "  lead");
         })},
        {"MTEXT of lines below each other",
         entity("MTEXT", {{1, "a\\Pbb\\P \\P{\\C1;c}"}, {10, "1"}, {20, "0"}, {40, "3"}, {44, "2"},
                          {71, "1"}, {11, "1"}, {21, "0"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // Five thirds of the height at the factor 2 apart; the blank line makes
             // no item but takes its room.
             ASSERT_EQ(items.size(), 3u);
             const char* texts[] = {"a", "bb", "c"};
             // Height 3 at factor 2 and five thirds gives 10 between base lines; the first base
             // lies one height below the point (0 - 3 = -3), then -13, -23 for the blank line, and
             // -33.
             const double bases[] = {-3, -13, -33};
             for (size_t i = 0; i < 3; ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_STREQ(items[i]->it_Text.tx_Text, texts[i]);
                 expect_point(items[i]->it_Text.tx_Point, 1, bases[i], 0);
                 // The colour code and the braces around c are stripped without setting any flag.
                 EXPECT_EQ(items[i]->it_Text.tx_Flags, 0u);
                 // All three items carry the line of the one MTEXT entity.
                 EXPECT_EQ(items[i]->it_Header.ih_Line, 1);
             }
             // The far corner of bb: x is 1 + 2 * 3 = 7, and y is one height above its base, -13 +
             // 3 = -10.
             expect_point(items[1]->it_Text.tx_Point2, 7, -10, 0);
         }},
        {"MTEXT with an embedded object",
         entity("MTEXT", {{10, "5"}, {20, "6"}, {40, "2"}, {41, "8"}, {71, "1"}, {1, "x"}, {11, "1"},
                          {21, "0"}, {101, "Embedded Object"}, {70, "1"}, {10, "1"}, {20, "0"},
                          {11, "5"}, {21, "6"}, {40, "60"}, {42, "30"}, {71, "0"}, {1, "y"}}),
         one(DXFItemText, [](const ItemRec& item) {
             // Groups after 101 belong to the embedded object and leave the text alone: the
             // top-left point (5, 6) drops one height 2 to base y 4, one letter at height 2 ends
             // at x 7, and 11/21 of (1, 0) gives rotation 0. The object's 40 of 60 does not
             // replace the height.
             EXPECT_STREQ(item.it_Text.tx_Text, "x");
             expect_point(item.it_Text.tx_Point, 5, 4, 0);
             expect_point(item.it_Text.tx_Point2, 7, 6, 0);
             EXPECT_EQ(item.it_Text.tx_Height, 2.0);
             EXPECT_EQ(item.it_Text.tx_Rotation, 0.0);
         })},
        {"MTEXT that shows nothing", entity("MTEXT", {{1, "{\\H2x;}\\P  "}, {40, "1"}}), none()},
        {"MTEXT direction replaces the rotation",
         entity("MTEXT", {{1, "a"}, {50, "45"}, {11, "0"}, {21, "3"}, {40, "1"}}),
         one(DXFItemText, [](const ItemRec& item) {
             // The direction (0, 3) along y sets the rotation to pi/2, replacing the 45 degrees of
             // group 50.
             EXPECT_NEAR(item.it_Text.tx_Rotation, kPi / 2, kNear);
             expect_point(item.it_Text.tx_Point, 0, 0, 0);
         })},
        {"XLINE without a direction", entity("XLINE", {{10, "1"}, {11, "0"}, {21, "0"}, {31, "0"}}),
         one(DXFItemXLine, [](const ItemRec& item) { expect_point(item.it_Ray.ry_Direction, 1, 0, 0); })},
        {"RAY direction normalised", entity("RAY", {{11, "3"}, {21, "4"}}), one(DXFItemRay, [](const ItemRec& item) {
             // A direction (3, 4) is divided by its length 5. In the XLINE row before, a zero
             // direction becomes (1, 0, 0).
             expect_point(item.it_Ray.ry_Direction, 0.6, 0.8, 0);
         })},
        {"3DFACE corners",
         entity("3DFACE", {{10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}, {12, "5"}, {22, "6"},
                           {13, "7"}, {23, "8"}, {33, "9"}}),
         one(DXFItem3DFace, [](const ItemRec& item) {
             // Corner 0 has no 30 and stays at z 0, while corner 3 keeps its 33 of 9: unlike the
             // arc and text rows, a face's corners carry z.
             expect_point(item.it_Face.fc_Corners[0], 1, 2, 0);
             expect_point(item.it_Face.fc_Corners[3], 7, 8, 9);
         })},
        {"DIMENSION keeps its head", entity("DIMENSION", {{8, "DIMS"}, {62, "5"}, {10, "1"}}),
         one(DXFItemDimension, [](const ItemRec& item) { EXPECT_EQ(item.it_Header.ih_Colour, 5); })},
        {"ARCALIGNEDTEXT is no arc", entity("ARCALIGNEDTEXT", {{40, "2"}}), none()},
        {"ARC_DIMENSION is no arc", entity("ARC_DIMENSION", {{40, "2"}, {50, "0"}}), none()},
        {"LINE_X is no line", entity("LINE_X", {{10, "1"}}), none()},
        {"SOLID3D is no solid", entity("SOLID3D", {{10, "1"}}), none()},
        {"3DSOLID is no entity", entity("3DSOLID", {{10, "1"}}), none()},
        {"BODY matches only itself", entity("BODYWORK", {{10, "1"}}), none()},
        {"an embedded object belongs to no entity",
         entity("LINE", {{10, "1"}, {101, "Embedded Object"}, {10, "9"}, {11, "9"}, {8, "X"}}),
         one(DXFItemLine, [](const ItemRec& item) {
             // After the 101 group nothing more reaches the line: the start keeps 1 from its own
             // 10, the end stays at the origin, and the 8 of X does not move the layer from 0.
             expect_point(item.it_Line.ln_Start, 1, 0, 0);
             expect_point(item.it_Line.ln_End, 0, 0, 0);
             EXPECT_EQ(item.it_Header.ih_Layer, 0);
         })},
        {"a layer the table lacks", entity("LINE", {{8, "NEW"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec& drawing) {
             // NEW is not in the layer table, so reading the line adds it as entry 1, behind the
             // automatic entry 0.
             ASSERT_EQ(items.size(), 1u);
             const LayerTableRec& layers = drawing.dxf_LayerTable;
             ASSERT_EQ(layers.lt_N, 2);
             EXPECT_EQ(layers.lt_Layers[1]->ld_Colour, 7u) << "white on black, black on white";
             EXPECT_EQ(layers.lt_Layers[0]->ld_Colour, 0u) << "the automatic entry";
         }},
        {"invisible entities",
         concat(concat(entity("POINT", {{60, "1"}, {10, "1"}}), entity("POINT", {{60, "0"}})),
                entity("POINT", {{60, "2"}})),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // 60 of 1 sets the hidden flag; 0 and 2 leave the flags at 0.
             ASSERT_EQ(items.size(), 3u);
             EXPECT_EQ(items[0]->it_Header.ih_Flags, uint32_t{DXFItemHidden});
             EXPECT_EQ(items[1]->it_Header.ih_Flags, 0u);
             EXPECT_EQ(items[2]->it_Header.ih_Flags, 0u) << "only 1 is invisible";
         }},
        {"LWPOLYLINE closed with a bulge",
         entity("LWPOLYLINE", {{8, "A"}, {90, "3"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "1"},
                               {10, "2"}, {20, "0"}, {10, "2"}, {20, "3"}, {42, "0.5"}}),
         one(DXFItemPolyline, [](const ItemRec& item) {
             // 90 announces 3 vertices; the closed flag (70 of 1) adds a fourth that repeats the
             // first with bulge 0, and the middle vertex, lacking a 42, gets bulge 0.
             const PolylineRec& polyline = item.it_Polyline;
             EXPECT_EQ(polyline.pl_Flags, 1u);
             ASSERT_EQ(polyline.pl_NumVertices, 4);
             EXPECT_EQ(polyline.pl_Vertices[0].vx_Bulge, 1.0);
             EXPECT_EQ(polyline.pl_Vertices[1].vx_Bulge, 0.0);
             EXPECT_EQ(polyline.pl_Vertices[2].vx_Bulge, 0.5);
             expect_point(polyline.pl_Vertices[3].vx_Point, 0, 0, 0);
             EXPECT_EQ(polyline.pl_Vertices[3].vx_Bulge, 0.0);
             // The half circle below the first segment reaches y = -1.
             EXPECT_NEAR(polyline.pl_Min.y, -1, kNear);
             // The top comes from the vertex (2, 3); the bottom from the arc.
             EXPECT_NEAR(polyline.pl_Max.y, 3, kNear);
             // The item's size counts three VertexRec past the PolylineRec for four vertices.
             EXPECT_EQ(item.it_Header.ih_ItemSize,
                       static_cast<int32_t>(offsetof(ItemRec, it_Block) + sizeof(PolylineRec) +
                                            3 * sizeof(VertexRec)));
         })},
        {"LWPOLYLINE inside a block",
         entity("LWPOLYLINE", {{10, "12"}, {20, "25"}, {10, "13"}, {20, "27"}}),
         one(DXFItemPolyline, [](const ItemRec& item) {
             // Each vertex less the block base (10, 20): (12, 25) is (2, 5) and (13, 27) is (3,
             // 7).
             ASSERT_EQ(item.it_Polyline.pl_NumVertices, 2);
             expect_point(item.it_Polyline.pl_Vertices[0].vx_Point, 2, 5, 0);
             expect_point(item.it_Polyline.pl_Vertices[1].vx_Point, 3, 7, 0);
         }),
         Point3DRec{10, 20, 0}},
        {"LWPOLYLINE under the mirrored extrusion",
         entity("LWPOLYLINE", {{10, "1"}, {20, "0"}, {42, "0.5"}, {10, "3"}, {20, "2"},
                               {210, "0"}, {220, "0"}, {230, "-1"}}),
         one(DXFItemPolyline, [](const ItemRec& item) {
             ASSERT_EQ(item.it_Polyline.pl_NumVertices, 2);
             // Mirroring negates x: (1, 0) and (3, 2) become (-1, 0) and (-3, 2), and the bulge
             // changes sign, 0.5 to -0.5, as the mirror reverses the way each arc turns.
             expect_point(item.it_Polyline.pl_Vertices[0].vx_Point, -1, 0, 0);
             expect_point(item.it_Polyline.pl_Vertices[1].vx_Point, -3, 2, 0);
             EXPECT_EQ(item.it_Polyline.pl_Vertices[0].vx_Bulge, -0.5);
         })},
        {"LWPOLYLINE without a vertex", entity("LWPOLYLINE", {{70, "1"}, {8, "A"}}), none()},
        {"POLYLINE with VERTEX and SEQEND",
         concat(concat({{0, "POLYLINE"}, {8, "P"}, {66, "1"}, {70, "0"}},
                       vertices({{{8, "OTHER"}, {10, "1"}, {20, "2"}, {42, "0.25"}},
                                 {{20, "5"}},
                                 {{42, "9"}},
                                 {{10, "4"}, {70, "16"}}})),
                {{0, "SEQEND"}, {8, "P"}, {0, "EOF"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec& drawing) {
             // The polyline takes the head's layer P; the first VERTEX's own 8 of OTHER does not
             // change it, and SEQEND ends the list.
             ASSERT_EQ(items.size(), 1u);
             const PolylineRec& polyline = items[0]->it_Polyline;
             EXPECT_STREQ(drawing.dxf_LayerTable.lt_Layers[items[0]->it_Header.ih_Layer]->ld_Name, "P");
             ASSERT_EQ(polyline.pl_NumVertices, 3) << "a vertex without coordinates is left out";
             expect_point(polyline.pl_Vertices[0].vx_Point, 1, 2, 0);
             EXPECT_EQ(polyline.pl_Vertices[0].vx_Bulge, 0.25);
             // A vertex missing a coordinate takes it from the vertex before: only 20 of 5 is
             // given, so x 1 carries over.
             expect_point(polyline.pl_Vertices[1].vx_Point, 1, 5, 0);
             // Likewise x 4 is given and y 5 carried over; the 70 of 16 is not kept in vx_Flags.
             expect_point(polyline.pl_Vertices[2].vx_Point, 4, 5, 0);
             EXPECT_EQ(polyline.pl_Vertices[2].vx_Flags, 0u);
         }},
        {"spline-fit POLYLINE",
         concat(concat({{0, "POLYLINE"}, {70, "4"}},
                       vertices({{{10, "0"}, {70, "16"}}, {{10, "1"}, {70, "16"}}, {{10, "9"}, {70, "8"}},
                                 {{10, "2"}, {70, "16"}}, {{10, "3"}, {70, "16"}}})),
                {{0, "SEQEND"}, {0, "EOF"}}),
         one(DXFItemSpline, [](const ItemRec& item) {
             // 70 of 4 on the head makes the vertices flagged 16 the control points and the one
             // flagged 8 is dropped, leaving 4. Degree 3 with 4 points takes 4 + 3 + 1 = 8 knots,
             // clamped at 0 and 1; the weights are 1 and the end parameter is the last knot.
             const SplineRec& spline = item.it_Spline;
             EXPECT_EQ(spline.sp_Flags, uint32_t{DXFSplineFromPolyline});
             EXPECT_EQ(spline.sp_Degree, 3);
             ASSERT_EQ(spline.sp_NumPoints, 4);
             expect_point(spline.sp_Points[3], 3, 0, 0);
             ASSERT_EQ(spline.sp_NumKnots, 8);
             EXPECT_EQ(std::vector<double>(spline.sp_Knots, spline.sp_Knots + 8),
                       (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
             EXPECT_EQ(spline.sp_Weights[3], 1.0);
             EXPECT_EQ(spline.sp_EndParam, 1.0);
         })},
        {"curve-fit POLYLINE without frame points keeps its vertices",
         concat(concat({{0, "POLYLINE"}, {70, "3"}},
                       vertices({{{10, "0"}, {42, "0.3"}, {70, "1"}}, {{10, "1"}}, {{10, "2"}, {20, "1"}}})),
                {{0, "SEQEND"}, {0, "EOF"}}),
         one(DXFItemPolyline, [](const ItemRec& item) {
             // 70 of 3 is closed plus curve-fit; with no frame-point vertices the three vertices
             // stay a polyline, closed by a fourth that repeats the first, and only the closed bit
             // is kept in pl_Flags.
             EXPECT_EQ(item.it_Polyline.pl_Flags, 1u);
             ASSERT_EQ(item.it_Polyline.pl_NumVertices, 4);
             EXPECT_EQ(item.it_Polyline.pl_Vertices[0].vx_Bulge, 0.3);
         })},
        {"polyface mesh faces, their indices checked",
         concat(concat({{0, "POLYLINE"}, {70, "64"}, {71, "4"}, {72, "6"}},
                       vertices({{{10, "0"}, {20, "0"}, {70, "192"}}, {{10, "4"}, {20, "0"}, {70, "192"}},
                                 {{10, "4"}, {20, "3"}, {70, "192"}}, {{10, "0"}, {20, "3"}, {70, "192"}},
                                 {{70, "128"}, {71, "1"}, {72, "2"}, {73, "9"}},
                                 {{70, "128"}, {71, "0"}, {72, "0"}, {73, "0"}},
                                 {{70, "128"}, {71, "1"}, {72, "-32768"}, {73, "3"}},
                                 {{70, "128"}, {71, "-1"}, {72, "-2"}, {73, "-3"}},
                                 {{70, "128"}, {71, "2"}, {72, "3"}},
                                 {{70, "128"}, {71, "1"}, {72, "-2"}, {73, "3"}, {74, "4"}}})),
                {{0, "SEQEND"}, {0, "EOF"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // Faces naming a vertex beyond the four, or fewer than two, make nothing;
             // a face whose edges are all hidden neither. A two-cornered face is one
             // segment; a hidden edge splits its face's outline there.
             ASSERT_EQ(items.size(), 2u);
             // Corner indices start at 1, and a negative one hides the edge that starts at its
             // corner. Face (2, 3) is the segment from vertex 2 (4, 0) to vertex 3 (4, 3). Face
             // (1, -2, 3, 4) hides the edge from 2 to 3, so its outline runs open from 3 round to
             // 2: (4, 3), (0, 3), (0, 0), (4, 0).
             const PolylineRec& segment = items[0]->it_Polyline;
             ASSERT_EQ(segment.pl_NumVertices, 2);
             expect_point(segment.pl_Vertices[0].vx_Point, 4, 0, 0);
             expect_point(segment.pl_Vertices[1].vx_Point, 4, 3, 0);
             const PolylineRec& run = items[1]->it_Polyline;
             EXPECT_EQ(run.pl_Flags, 0u);
             ASSERT_EQ(run.pl_NumVertices, 4);
             expect_point(run.pl_Vertices[0].vx_Point, 4, 3, 0);
             expect_point(run.pl_Vertices[3].vx_Point, 4, 0, 0);
         }},
        {"polygon mesh announcing more rows than its vertices fill",
         concat(concat({{0, "POLYLINE"}, {70, "17"}, {71, "5"}, {72, "2"}},
                       vertices({{{10, "0"}, {20, "0"}, {70, "64"}}, {{10, "1"}, {20, "0"}, {70, "64"}},
                                 {{10, "0"}, {20, "1"}, {70, "64"}}, {{10, "1"}, {20, "1"}, {70, "64"}},
                                 {{10, "0"}, {20, "2"}, {70, "64"}}})),
                {{0, "SEQEND"}, {0, "EOF"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // Two full rows: two rows and two columns, the columns closed (bit 1).
             ASSERT_EQ(items.size(), 4u);
             // 71 asks for 5 rows of 72's 2 vertices, but the 5 vertices fill only two rows, the
             // fifth being left over. Items 0 and 1 are the rows, open; items 2 and 3 the columns,
             // each closed by repeating its first vertex, so item 3 holds three vertices with (1,
             // 1) in the middle.
             EXPECT_EQ(items[0]->it_Polyline.pl_Flags, 0u);
             EXPECT_EQ(items[0]->it_Polyline.pl_NumVertices, 2);
             EXPECT_EQ(items[2]->it_Polyline.pl_Flags, 1u);
             ASSERT_EQ(items[3]->it_Polyline.pl_NumVertices, 3);
             expect_point(items[3]->it_Polyline.pl_Vertices[1].vx_Point, 1, 1, 0);
         }},
        {"polygon mesh without counts",
         concat(concat({{0, "POLYLINE"}, {70, "16"}}, vertices({{{10, "1"}, {70, "64"}}, {{10, "2"}, {70, "64"}}})),
                {{0, "SEQEND"}, {0, "EOF"}}),
         none()},
        {"smoothed polygon mesh drawn by its surface",
         concat(concat({{0, "POLYLINE"}, {70, "20"}, {71, "2"}, {72, "2"}, {73, "2"}, {74, "3"}},
                       vertices({{{10, "0"}, {20, "0"}, {70, "80"}}, {{10, "9"}, {20, "0"}, {70, "80"}},
                                 {{10, "0"}, {20, "9"}, {70, "80"}}, {{10, "9"}, {20, "9"}, {70, "80"}},
                                 {{10, "0"}, {20, "0"}, {70, "72"}}, {{10, "4"}, {20, "1"}, {70, "72"}},
                                 {{10, "8"}, {20, "0"}, {70, "72"}}, {{10, "0"}, {20, "8"}, {70, "72"}},
                                 {{10, "4"}, {20, "7"}, {70, "72"}}, {{10, "8"}, {20, "8"}, {70, "72"}}})),
                {{0, "SEQEND"}, {0, "EOF"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // Two rows of three surface vertices and three columns of two.
             ASSERT_EQ(items.size(), 5u);
             // 70 of 20 is a mesh with the smoothed bit; the vertices flagged 80 are the frame and
             // are passed over, while the six flagged 72 form 73's 2 rows of 74's 3. Items 0 and 1
             // are the rows, items 2 to 4 the columns; item 3 runs from (4, 1) to (4, 7).
             ASSERT_EQ(items[0]->it_Polyline.pl_NumVertices, 3);
             expect_point(items[0]->it_Polyline.pl_Vertices[1].vx_Point, 4, 1, 0);
             ASSERT_EQ(items[3]->it_Polyline.pl_NumVertices, 2);
             expect_point(items[3]->it_Polyline.pl_Vertices[1].vx_Point, 4, 7, 0);
         }},
        {"POLYLINE followed by no VERTEX", entity("POLYLINE", {{70, "1"}}), none()},
        {"POLYLINE that lacks its SEQEND",
         concat(concat({{0, "POLYLINE"}}, vertices({{{10, "1"}}, {{10, "2"}}})),
                {{0, "LINE"}, {11, "5"}, {0, "EOF"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // With no SEQEND, the next entity, here a LINE, ends the vertex list and is still
             // read as an item of its own.
             ASSERT_EQ(items.size(), 2u);
             EXPECT_EQ(items[0]->it_Polyline.pl_NumVertices, 2);
             EXPECT_EQ(items[1]->it_Header.ih_ItemType, DXFItemLine);
         }},
        {"SPLINE with knots and weights",
         entity("SPLINE", {{70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {40, "0"}, {40, "0"},
                           {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"},
                           {41, "2"}, {41, "3"}, {12, "1"}, {22, "0.5"}, {10, "0"}, {20, "0"},
                           {10, "1"}, {20, "2"}, {30, "1"}, {10, "3"}, {20, "-1"}, {10, "4"},
                           {20, "0"}, {11, "9"}, {21, "9"}}),
         one(DXFItemSpline, [](const ItemRec& item) {
             // 70 of 8 is not kept, so sp_Flags is 0. The two 41 weights fill the first two slots
             // and the rest default to 1; 12/22 give the start tangent, the 11 fit points are read
             // past, and the box spans the control points alone, x 0 to 4 and y -1 to 2.
             const SplineRec& spline = item.it_Spline;
             EXPECT_EQ(spline.sp_Flags, 0u);
             EXPECT_EQ(spline.sp_Degree, 3);
             ASSERT_EQ(spline.sp_NumPoints, 4) << "fit points are dropped";
             expect_point(spline.sp_Points[1], 1, 2, 1);
             ASSERT_EQ(spline.sp_NumKnots, 8);
             // The knots follow the 4 control points in the item's own allocation, and the weights
             // follow the 8 knots.
             EXPECT_EQ(spline.sp_Knots, reinterpret_cast<const double*>(spline.sp_Points + 4));
             EXPECT_EQ(spline.sp_Weights, spline.sp_Knots + 8);
             EXPECT_EQ(std::vector<double>(spline.sp_Weights, spline.sp_Weights + 4),
                       (std::vector<double>{2, 3, 1, 1}));
             EXPECT_EQ(spline.sp_EndParam, 1.0);
             expect_point(spline.sp_StartTangent, 1, 0.5, 0);
             expect_point(spline.sp_Min, 0, -1, 0);
             expect_point(spline.sp_Max, 4, 2, 0);
         })},
        {"SPLINE with knots announced but not given",
         entity("SPLINE", {{71, "3"}, {72, "8"}, {40, "1"}, {40, "2"}, {40, "3"}, {40, "4"},
                           {40, "5"}, {10, "0"}, {10, "1"}, {10, "2"}, {10, "3"}}),
         one(DXFItemSpline, [](const ItemRec& item) {
             // 72 announces 8 knots but only 5 come; the missing three stay 0 instead of the
             // spline being cut down.
             ASSERT_EQ(item.it_Spline.sp_NumKnots, 8);
             EXPECT_EQ(std::vector<double>(item.it_Spline.sp_Knots, item.it_Spline.sp_Knots + 8),
                       (std::vector<double>{1, 2, 3, 4, 5, 0, 0, 0}));
         })},
        {"SPLINE whose knots do not fit becomes its control polygon",
         entity("SPLINE", {{71, "3"}, {72, "5"}, {40, "0"}, {40, "1"}, {41, "4"}, {10, "0"},
                           {10, "1"}, {10, "2"}, {10, "3"}}),
         one(DXFItemSpline, [](const ItemRec& item) {
             // Two knots against 72's 5, and 4 points of degree 3 would need 8: the spline falls
             // back to degree 1 through its control points, with 4 + 1 + 1 = 6 knots, clamped and
             // uniform: 0, 0, 1, 2, 3, 3. The end parameter is the last knot, 3, and the given
             // weight 4 is kept.
             const SplineRec& spline = item.it_Spline;
             EXPECT_EQ(spline.sp_Degree, 1);
             ASSERT_EQ(spline.sp_NumKnots, 6);
             EXPECT_EQ(std::vector<double>(spline.sp_Knots, spline.sp_Knots + 6),
                       (std::vector<double>{0, 0, 1, 2, 3, 3}));
             EXPECT_EQ(spline.sp_Weights[0], 4.0);
             EXPECT_EQ(spline.sp_EndParam, 3.0);
         })},
        {"SPLINE announcing two billion knots",
         entity("SPLINE", {{72, "2000000000"}, {73, "2000000000"}, {40, "0"}, {40, "1"},
                           {10, "0"}, {10, "1"}, {10, "2"}}),
         one(DXFItemSpline, [](const ItemRec& item) {
             // The announced counts are not trusted: 2 knots for 3 points make the spline fall
             // back as in the row before, to degree 1 with 3 + 2 = 5 knots.
             EXPECT_EQ(item.it_Spline.sp_NumPoints, 3);
             EXPECT_EQ(item.it_Spline.sp_NumKnots, 5);
             EXPECT_EQ(item.it_Spline.sp_Degree, 1);
         }),
         {},
         false},
        {"SPLINE with negative counts",
         entity("SPLINE", {{71, "-3"}, {72, "-8"}, {73, "-4"}, {40, "1"}, {10, "1"}, {11, "2"}}),
         one(DXFItemSpline, [](const ItemRec& item) {
             // Negative counts leave no knots; the only point is the fit point from 11, (2, 0, 0),
             // and the 10 control point is not kept.
             EXPECT_EQ(item.it_Spline.sp_Flags, uint32_t{DXFSplineFitPoints});
             EXPECT_EQ(item.it_Spline.sp_NumKnots, 0);
             ASSERT_EQ(item.it_Spline.sp_NumPoints, 1);
             expect_point(item.it_Spline.sp_Points[0], 2, 0, 0);
         })},
        {"SPLINE of fit points",
         entity("SPLINE", {{72, "0"}, {73, "0"}, {74, "3"}, {11, "0"}, {21, "0"}, {11, "5"},
                           {21, "1"}, {11, "7"}, {21, "-2"}}),
         one(DXFItemSpline, [](const ItemRec& item) {
             const SplineRec& spline = item.it_Spline;
             // With 72 and 73 of 0 the three 11 groups become the points, and the box is taken
             // from them, down to y -2.
             EXPECT_EQ(spline.sp_Flags, uint32_t{DXFSplineFitPoints});
             EXPECT_EQ(spline.sp_Degree, 4);
             EXPECT_EQ(spline.sp_NumKnots, 0);
             ASSERT_EQ(spline.sp_NumPoints, 3);
             expect_point(spline.sp_Points[2], 7, -2, 0);
             expect_point(spline.sp_Min, 0, -2, 0);
         })},
        {"INSERT of an array",
         entity("INSERT", {{2, "DOOR"}, {10, "1"}, {20, "2"}, {41, "2"}, {42, "3"}, {44, "10"},
                           {45, "5"}, {50, "90"}, {70, "3"}, {71, "2"}, {210, "0"}, {230, "-1"}}),
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec& drawing) {
             ASSERT_EQ(items.size(), 1u);
             // 41 and 42 scale x and y while z, with no 43, stays 1; with no 220 the extrusion's y
             // stays 0. 70 and 71 give 3 columns and 2 rows, 44 and 45 their spacing.
             const InsertRec& insert = items[0]->it_Insert;
             EXPECT_EQ(insert.in_ArrayKind, 1);
             expect_point(insert.in_Point, 1, 2, 0);
             expect_point(insert.in_Scale, 2, 3, 1);
             expect_point(insert.in_Extrusion, 0, 0, -1);
             EXPECT_EQ(insert.in_Columns, 3);
             EXPECT_EQ(insert.in_Rows, 2);
             EXPECT_EQ(insert.in_ColumnSpacing, 10.0);
             EXPECT_EQ(insert.in_RowSpacing, 5.0);
             EXPECT_NEAR(insert.in_Rotation, kPi / 2, kNear);
             // The array turns with the block.
             EXPECT_EQ(insert.in_ColumnAngle, insert.in_Rotation);
             // The rows run at right angles to the columns: pi/2 + pi/2 = pi.
             EXPECT_NEAR(insert.in_RowAngle, kPi, kNear);
             // DOOR is not known before this INSERT, so the index is -1 and the name is added to
             // the drawing's block identifiers; in_BlockName points at that stored name itself.
             EXPECT_EQ(insert.in_BlockIndex, -1);
             ASSERT_EQ(drawing.dxf_BlockIdentifierBuffer.bib_N, 1);
             EXPECT_EQ(insert.in_BlockName, drawing.dxf_BlockIdentifierBuffer.bib_Blocks[0]->bi_Name);
             EXPECT_STREQ(insert.in_BlockName, "DOOR");
         }},
        {"INSERT with attributes",
         {{0, "INSERT"}, {2, "TAG"}, {66, "1"}, {0, "ATTRIB"}, {8, "A"}, {1, "value"}, {2, "NAME"},
          {0, "ATTRIB"}, {1, "other"}, {0, "SEQEND"}, {0, "EOF"}},
         [](const std::vector<const ItemRec*>& items, DXFDrawingRec&) {
             // Attributes are items of their own, kept by their head alone.
             ASSERT_EQ(items.size(), 3u);
             // The ATTRIB's 8 of A adds layer A behind the automatic entry 0, hence index 1. The
             // second ATTRIB's size is the header part alone, up to it_Block.
             EXPECT_EQ(items[0]->it_Header.ih_ItemType, DXFItemInsert);
             EXPECT_EQ(items[1]->it_Header.ih_ItemType, DXFItemAttrib);
             EXPECT_EQ(items[1]->it_Header.ih_Layer, 1);
             EXPECT_EQ(items[2]->it_Header.ih_ItemType, DXFItemAttrib);
             EXPECT_EQ(items[2]->it_Header.ih_ItemSize, static_cast<int32_t>(offsetof(ItemRec, it_Block)));
         }},
        {"INSERT with counts beyond 16 bits",
         entity("INSERT", {{2, "B"}, {70, "100000"}, {71, "-100000"}}), one(DXFItemInsert, [](const ItemRec& item) {
             // 100000 and -100000 are clamped to the 16-bit range, 32767 and -32768.
             EXPECT_EQ(item.it_Insert.in_Columns, 32767);
             EXPECT_EQ(item.it_Insert.in_Rows, -32768);
         }),
         {},
         false},
        {"INSERT without rotation keeps the default axes",
         entity("INSERT", {{2, "B"}, {70, "2"}}), one(DXFItemInsert, [](const ItemRec& item) {
             // With no 50 the column axis runs along x and the row axis at pi/2; scale and
             // extrusion keep their defaults.
             EXPECT_EQ(item.it_Insert.in_ColumnAngle, 0.0);
             EXPECT_EQ(item.it_Insert.in_RowAngle, kPi / 2);
             expect_point(item.it_Insert.in_Scale, 1, 1, 1);
             expect_point(item.it_Insert.in_Extrusion, 0, 0, 1);
         })},
    };
    // clang-format on
    return rows;
}

TEST(DxfReadEntity, ReadsEveryEntityKindIntoItsItem)
{
    // Every row gets a fresh Drawing, so layers, blocks and item IDs never carry over between
    // rows, and parse_entities must return 0 for each.
    for (const EntityRow& row : entity_rows()) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        EXPECT_EQ(dxf_test::parse_entities(drawing.get(), dxf_test::ascii(row.groups),
                                           &drawing->dxf_ItemBuffer, row.offset),
                  0);
        // The check also gets the drawing's record, so it can read the tables the parse filled.
        row.check(items_of(drawing->dxf_ItemBuffer), drawing.record);
    }
}

TEST(DxfReadEntity, BinaryEncodingsReadToTheSameItems)
{
    for (const EntityRow& row : entity_rows()) {
        // Rows whose wide counts read differently from 16-bit binary counts are left out.
        if (!row.same_in_binary)
            continue;
        SCOPED_TRACE(row.name);
        std::vector<std::string> described;
        // The same groups as ASCII and in the two binary forms dxf_test::binary makes with 1 and 2
        // as its second argument; each is parsed into its own drawing.
        for (const std::string& bytes :
             {dxf_test::ascii(row.groups), dxf_test::binary(row.groups, 1),
              dxf_test::binary(row.groups, 2)}) {
            Drawing drawing;
            // The return value goes unchecked here: the ASCII test checks it, and this one only
            // compares what the three encodings produce.
            dxf_test::parse_entities(drawing.get(), bytes, &drawing->dxf_ItemBuffer, row.offset);
            std::string text;
            for (const ItemRec* item : items_of(drawing->dxf_ItemBuffer))
                text += describe(*item) + "\n";
            described.push_back(text);
        }
        // Each binary reading, described one item per line, must match the ASCII reading text for
        // text.
        EXPECT_EQ(described[1], described[0]);
        EXPECT_EQ(described[2], described[0]);
    }
}

TEST(DxfReadEntity, InsertFindsABlockAlreadyKnown)
{
    Drawing drawing;
    // DOOR is registered first with index 4; AddBlockIdentifier returns 1 on adding it.
    ASSERT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "DOOR", 4, 0), 1);
    dxf_test::parse_entities(drawing.get(), dxf_test::ascii(entity("INSERT", {{2, "DOOR"}})),
                             &drawing->dxf_ItemBuffer);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    // The INSERT takes the known index 4 and adds no second identifier.
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_BlockIndex, 4);
    EXPECT_EQ(drawing->dxf_BlockIdentifierBuffer.bib_N, 1);
}

TEST(DxfReadEntity, LeavesTheNextEntityNameAndEmptiesTheBufferAtTheEnd)
{
    Drawing drawing;
    dxf_test::MemoryStream stream(
        dxf_test::ascii({{0, "LINE"}, {10, "1"}, {0, "ENDSEC"}, {0, "POINT"}, {10, "2"}}));
    // The line counter is reset so the items' line numbers count from this stream's first group.
    halvern::DXFLineCounter = 0;
    VertexListRec vertices{};
    int32_t result = 0;
    char value[DXF_GROUP_VALUE_SIZE];
    int32_t code = 0;
    int32_t ok = 0;
    // Reads the first group by hand so that value holds LINE, the name DXFReadEntity is given to
    // start from.
    halvern::DXFReadGroupASCII(stream.get(), &code, value, DXF_GROUP_VALUE_SIZE, &ok);
    // DXFReadEntity returns 1 for an entity it read, and leaves the name of the 0 group that ended
    // it, here ENDSEC, in value for the caller.
    ASSERT_EQ(halvern::DXFReadEntity(drawing.get(), 0, value, 0, 0, 0, &vertices, &result,
                                     &drawing->dxf_ItemBuffer, stream.get()),
              1);
    EXPECT_STREQ(value, "ENDSEC");
    EXPECT_EQ(halvern::DXFReadEntity(drawing.get(), 0, value, 0, 0, 0, &vertices, &result,
                                     &drawing->dxf_ItemBuffer, stream.get()),
              0)
        << "not an entity: nothing read";
    // Steps past ENDSEC by hand to the POINT behind it.
    halvern::DXFReadGroupASCII(stream.get(), &code, value, DXF_GROUP_VALUE_SIZE, &ok);
    ASSERT_STREQ(value, "POINT");
    EXPECT_EQ(halvern::DXFReadEntity(drawing.get(), 0, value, 0, 0, 0, &vertices, &result,
                                     &drawing->dxf_ItemBuffer, stream.get()),
              1);
    // The stream ends after the POINT's 10 group with no closing 0 group; value comes back empty,
    // result stays 0, and the buffer holds one item.
    EXPECT_STREQ(value, "") << "the POINT was cut off by the end";
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    EXPECT_EQ(result, 0);
    // The vertex list given to every call is released once, at the end.
    DXFVertexListFree(&vertices);
}

// Every entity name the parser reads, and every name one character away from one of
// them (changed, left out, doubled or added, in any case): only whole names are
// entities.
TEST(DxfReadEntity, KnowsEachEntityByItsWholeNameOnly)
{
    // The 28 names the reader takes as entities.
    const std::set<std::string> names = {
        "3DFACE",  "ARC",      "CIRCLE",     "ATTDEF", "ATTRIB",    "BODY",  "DIMENSION",
        "ELLIPSE", "INSERT",   "LEADER",     "LINE",   "3DLINE",    "POINT", "RAY",
        "XLINE",   "POLYLINE", "LWPOLYLINE", "SPLINE", "TEXT",      "SOLID", "MLINE",
        "MTEXT",   "OLEFRAME", "REGION",     "SHAPE",  "TOLERANCE", "TRACE", "VIEWPORT"};
    // Upper and lower case letters, digits, the underscore and a blank: 64 characters.
    const std::string characters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_ ";
    // The empty name, a few prefixes and plurals added by hand.
    std::set<std::string> near_names = {"", "A", "AR", "LINES", "POLYLINES"};
    for (const std::string& name : names) {
        // i runs one past the end so that characters can also be added after the last one.
        for (size_t i = 0; i <= name.size(); ++i) {
            if (i < name.size()) {
                // The name with character i left out.
                near_names.insert(name.substr(0, i) + name.substr(i + 1));
                // The name with character i doubled.
                near_names.insert(name.substr(0, i) + name[i] + name.substr(i));
            }
            for (const char c : characters) {
                // c put in before position i, or added at the end when i is the length.
                near_names.insert(name.substr(0, i) + c + name.substr(i));
                if (i < name.size())
                    near_names.insert(name.substr(0, i) + c + name.substr(i + 1));
            }
        }
    }
    // The real names join the set too; each must then read as an entity and every other string as
    // none.
    near_names.insert(names.begin(), names.end());
    VertexListRec vertices{};
    Drawing drawing;
    // One drawing and one vertex list serve all names; the items real names make pile up in the
    // buffer, which this test does not inspect.
    for (const std::string& name : near_names) {
        // A fresh stream holding only 0 EOF per name, so a real entity ends at once and a
        // non-entity has nothing to read.
        dxf_test::MemoryStream stream(dxf_test::ascii({{0, "EOF"}}));
        char value[DXF_GROUP_VALUE_SIZE];
        // snprintf copies the name into value, cutting it to DXF_GROUP_VALUE_SIZE - 1 characters
        // if longer.
        std::snprintf(value, sizeof value, "%s", name.c_str());
        int32_t result = 0;
        const bool is_entity = names.count(name) != 0;
        EXPECT_EQ(halvern::DXFReadEntity(drawing.get(), 0, value, 0, 0, 0, &vertices, &result,
                                         &drawing->dxf_ItemBuffer, stream.get()),
                  is_entity ? 1 : 0)
            << "'" << name << "'";
    }
    DXFVertexListFree(&vertices);
}

TEST(DxfReadEntity, GroupStreamsCutAtEveryLengthMakeOnlyCompleteItems)
{
    // Seven entities in a row: a LINE, an LWPOLYLINE with a bulge, a spline-fit POLYLINE with
    // three frame vertices and its SEQEND, a SPLINE, a TEXT, an INSERT and an MTEXT, ending in
    // EOF.
    const std::vector<Group> groups = concat(concat(concat({{0, "LINE"},
                                                            {8, "L"},
                                                            {10, "1"},
                                                            {0, "LWPOLYLINE"},
                                                            {10, "0"},
                                                            {20, "0"},
                                                            {42, "1"},
                                                            {10, "1"},
                                                            {20, "1"},
                                                            {0, "POLYLINE"},
                                                            {70, "4"}},
                                                           vertices({{{10, "0"}, {70, "16"}},
                                                                     {{10, "1"}, {70, "16"}},
                                                                     {{10, "2"}, {70, "16"}}})),
                                                    {{0, "SEQEND"},
                                                     {0, "SPLINE"},
                                                     {72, "4"},
                                                     {40, "0"},
                                                     {40, "0"},
                                                     {40, "1"},
                                                     {40, "1"},
                                                     {10, "0"},
                                                     {10, "1"},
                                                     {0, "TEXT"},
                                                     {1, "hello"},
                                                     {0, "INSERT"},
                                                     {2, "B"},
                                                     {70, "2"}}),
                                             {{0, "MTEXT"}, {1, "x"}, {71, "9"}, {0, "EOF"}});
    // ASCII and the binary form with argument 2; in each, the whole stream must make all seven
    // items.
    for (const std::string& whole : {dxf_test::ascii(groups), dxf_test::binary(groups, 2)}) {
        Drawing complete;
        dxf_test::parse_entities(complete.get(), whole, &complete->dxf_ItemBuffer);
        ASSERT_EQ(complete->dxf_ItemBuffer.ib_N, 7);
        // Every prefix from empty to one byte short: parse_entities must return 0, make at most
        // seven items, and those it makes must have the types of the complete reading in the same
        // order, so a cut never turns an entity into an item of another kind.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            Drawing drawing;
            EXPECT_EQ(dxf_test::parse_entities(drawing.get(), whole.substr(0, length),
                                               &drawing->dxf_ItemBuffer),
                      0);
            ASSERT_LE(drawing->dxf_ItemBuffer.ib_N, 7);
            for (int32_t i = 0; i < drawing->dxf_ItemBuffer.ib_N; ++i)
                EXPECT_EQ(drawing->dxf_ItemBuffer.ib_Items[i]->it_Header.ih_ItemType,
                          complete->dxf_ItemBuffer.ib_Items[i]->it_Header.ih_ItemType);
        }
    }
}

TEST(DxfReadEntity, AnItemThatCannotBeAddedSetsTheResultAndReadingGoesOn)
{
    Drawing drawing;
    // Two LINEs, told apart by start x 1 and 2.
    const std::string text =
        dxf_test::ascii({{0, "LINE"}, {10, "1"}, {0, "LINE"}, {10, "2"}, {0, "EOF"}});
    int32_t result = 0;
    // The stream is made before the failing scope, so that only the parse runs under it.
    dxf_test::MemoryStream stream(text);
    {
        // The first growth of the item buffer fails.
        const FailingAllocations failing(0, 1);
        result = dxf_test::parse_entities(drawing.get(), stream, &drawing->dxf_ItemBuffer);
    }
    // The failed add is reported as -1; reading goes on, so the second LINE is still added and is
    // the only item, with start x 2.
    EXPECT_EQ(result, -1);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_Items[0]->it_Line.ln_Start.x, 2.0);
}

TEST(DxfReadEntity, ItemsGoToTheTargetBufferRelativeToTheBlockBase)
{
    Drawing drawing;
    // The items go into the block item buffer given as target, relative to the base (10, 5).
    dxf_test::parse_entities(
        drawing.get(),
        dxf_test::ascii({{0, "LINE"}, {10, "10"}, {20, "5"}, {11, "20"}, {21, "5"}, {0, "EOF"}}),
        &drawing->dxf_BlockItemBuffer, Point3DRec{10, 5, 0});
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 0);
    ASSERT_EQ(drawing->dxf_BlockItemBuffer.ib_N, 1);
    // (10, 5) less the base is (0, 0) and (20, 5) is (10, 0); the main item buffer stays empty.
    expect_point(drawing->dxf_BlockItemBuffer.ib_Items[0]->it_Line.ln_Start, 0, 0, 0);
    expect_point(drawing->dxf_BlockItemBuffer.ib_Items[0]->it_Line.ln_End, 10, 0, 0);
}

TEST(DxfReadEntity, LargePolylinesKeepEveryVertex)
{
    std::vector<Group> groups = {{0, "LWPOLYLINE"}};
    // Twenty thousand vertices in one LWPOLYLINE, written in binary.
    constexpr int kVertices = 20000;
    for (int i = 0; i < kVertices; ++i) {
        // x counts 0 to 19999 while y cycles through 0 to 6.
        groups.push_back(Group{10, std::to_string(i)});
        groups.push_back(Group{20, std::to_string(i % 7)});
    }
    groups.push_back(Group{0, "EOF"});
    Drawing drawing;
    dxf_test::parse_entities(drawing.get(), dxf_test::binary(groups, 2), &drawing->dxf_ItemBuffer);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    const PolylineRec& polyline = drawing->dxf_ItemBuffer.ib_Items[0]->it_Polyline;
    ASSERT_EQ(polyline.pl_NumVertices, kVertices);
    // 19999 is 7 times 2857, so the last vertex lies at y 0; the box's top is 6, the largest
    // remainder, and its right side is the last x.
    expect_point(polyline.pl_Vertices[kVertices - 1].vx_Point, kVertices - 1, (kVertices - 1) % 7,
                 0);
    expect_point(polyline.pl_Max, kVertices - 1, 6, 0);
}

TEST(MtextShownText, LeavesOutFormatCodesAndKeepsWhatTheyEscape)
{
    const struct {
        const char* raw;
        const char* shown;
    } rows[] = {
        {"plain", "plain"},
        {"a\\Pb", "a\nb"},
        {"{\\fArial|b1|i0|c0|p34;x}", "x"},
        {"\\FRomans;y", "y"},
        {"\\H2.5x;big", "big"},
        {"\\C1;red \\c16711680;true", "red true"},
        {"\\S1^2;", "1/2"},
        {"\\S3/4;", "3/4"},
        {"\\S5#8;", "5/8"},
        {"\\S+0.1^-0.2; mm", "+0.1/-0.2 mm"},
        {"\\S1\\;2;", "1;2"},
        {"\\A1;m", "m"},
        {"\\Q15;o \\W0.8;w \\T1.2;t", "o w t"},
        {"\\pxqc;centred", "centred"},
        {"\\Lun\\l \\Oover\\o \\Kstruck\\k", "un over struck"},
        {"a\\~b", "a b"},
        {"\\\\ \\{ \\}", "\\ { }"},
        {"{{}}", ""},
        // Characters by number; an escaped backslash before one is a backslash.
        {"\\U+00B0 \\M+1955C", "\u00B0 \u8868"},
        {"\\\\U+00B0", "\\U+00B0"},
        {"\\U+00 \\M+9955C", "\\U+00 \\M+9955C"},
        // Character 0 would end the text: the escape stays as written, and so the rest.
        {"a\\M+10000b\\U+0000c", "a\\M+10000b\\U+0000c"},
        {"ends \\", "ends \\"},
        {"", ""},
        {"a{b}c\\Pd}", "abc\nd"},
        {"}", ""},
        // A setting without its ';' takes the rest of the text.
        {"\\fArial", ""},
        {"\\S1^2", "1/2"},
    };
    // Codes ending in ';' vanish with their arguments; \S stacks show as a/b whichever separator
    // (^, / or #) they use; \P is a newline and \~ a blank; toggles such as \L and \l vanish; \\,
    // \{ and \} give their character; unescaped braces vanish, matched or not.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        // Starting from stale text shows that the function replaces what shown held rather than
        // appending to it.
        std::string shown = "stale";
        halvern::entity::mtext_shown_text(row.raw, shown);
        EXPECT_EQ(shown, row.shown);
    }
}

// ---- Text encoding ---------------------------------------------------------------------

std::string utf8_of(char32_t c)
{
    // Encodes c in UTF-8: one byte below 0x80, two below 0x800, three below 0x10000, else four.
    // For U+00E9, 0xC0 | (0xE9 >> 6) is 0xC3 and 0x80 | (0xE9 & 0x3F) is 0xA9. Surrogates get no
    // special handling; the caller skips them.
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// What a reader of the writer's files (ANSI_1252, or nothing declared) reads back.
std::string written_and_read(const std::string& text)
{
    // Encodes text as DXFEncodeText writes it to a file, then reads it back with a decoder left at
    // its defaults, in Text mode, the mode that interprets escapes.
    std::string written;
    halvern::DXFEncodeText(text, written);
    const halvern::DXFTextDecoder reader;
    std::string read;
    reader.decode(written, read, halvern::DXFTextDecoder::Escapes::Text);
    return read;
}

// Every character, alone and beside the characters whose ANSI_1252 bytes could be taken
// for UTF-8, and every pair of ANSI_1252 letters whose bytes are UTF-8.
TEST(DxfTextEncoding, EveryCharacterComesBackThroughTheWriter)
{
    // Every code point from 1 upward: all of the Basic Multilingual Plane one by one, then every
    // 61st above it to keep the run short.
    for (char32_t c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 61) {
        // Surrogates are no characters and have no UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // c appears twice, once behind the a and once behind U+00C3, whose ANSI_1252 byte 0xC3 is
        // a UTF-8 lead byte; both neighbourhoods must come back whole.
        const std::string text = "a" + utf8_of(c) + "\u00C3" + utf8_of(c);
        ASSERT_EQ(written_and_read(text), text) << std::hex << static_cast<uint32_t>(c);
    }
    const halvern::DXFTextDecoder windows_1252;
    // Leads 0xC2 to 0xF4 and continuations 0x80 to 0xBF are the bytes that start and continue
    // UTF-8 sequences; runs of 2 to 4 such bytes are tried.
    for (int lead = 0xC2; lead <= 0xF4; ++lead) {
        for (int next = 0x80; next <= 0xBF; ++next) {
            const char bytes[] = {static_cast<char>(lead), static_cast<char>(next),
                                  static_cast<char>(next), static_cast<char>(next), '\0'};
            for (size_t length = 2; length <= 4; ++length) {
                // Each byte alone is a letter of ANSI_1252.
                std::string letters;
                for (size_t i = 0; i < length; ++i) {
                    // Each byte is read alone by a default decoder in Bytes mode, giving its
                    // ANSI_1252 letter; the letters, written and read, must come back as they went
                    // in even though their bytes together look like UTF-8.
                    windows_1252.decode(std::string_view(bytes + i, 1), letters,
                                        halvern::DXFTextDecoder::Escapes::Bytes);
                }
                ASSERT_EQ(written_and_read(letters), letters) << lead << " " << next;
            }
        }
    }
    // Backslashes that would start an escape, and ones that would not.
    for (const char* text : {"\\U+0041", "\\\\M+1955C", "\\u+00e4", "a\\", "\\U+12", "%%%"})
        EXPECT_EQ(written_and_read(text), text);
}

TEST(DxfTextEncoding, DecodesWhatFilesHold)
{
    const struct {
        const char* name;
        const char* version;
        const char* code_page;
        std::string raw;
        std::string text;
    } rows[] = {
        {"a pair of halves", "AC1015", "ANSI_1252", "\\U+D83D\\U+DE00", "\U0001F600"},
        {"a half alone", "AC1015", "ANSI_1252", "\\U+D83D!", "\\U+D83D!"},
        {"no character 0", "AC1015", "ANSI_1252", "\\U+0000", "\\U+0000"},
        {"no character 0 of a code page", "AC1015", "ANSI_1252", "a\\M+10000b\\M+50000",
         "a\\M+10000b\\M+50000"},
        {"no code page 6", "AC1015", "ANSI_1252", "\\M+6955C", "\\M+6955C"},
        {"short hex", "AC1015", "ANSI_1252", "\\U+4", "\\U+4"},
        {"%%% before digits", "AC1015", "ANSI_1252", "%%%176", "%%%176"},
        {"%%nnn of the code page", "AC1015", "ANSI_1253", "%%193", "\u0391"},
        {"%%nnn of R2018", "AC1032", "ANSI_1251", "%%193 \xD0\x91", "\u0411 \u0411"},
        {"%%nnn between other text", "AC1015", "ANSI_1253", "x %%193 y%%194", "x \u0391 y\u0392"},
        {"a lone % and a %% too short", "AC1015", "ANSI_1253", "5% at %%19", "5% at %%19"},
        {"%% at the end", "AC1015", "ANSI_1253", "100%%", "100%%"},
        {"a byte ANSI_1253 leaves out", "AC1015", "ANSI_1253", "a\xAA", "a\uFFFD"},
        {"a lead byte at the end", "AC1015", "ANSI_936", "a\xB1", "a\uFFFD"},
        // A letter that an accent could still combine with comes before the replacement.
        {"a letter before a byte ANSI_1258 leaves out", "AC1015", "ANSI_1258", "a\x81z",
         "a\uFFFDz"},
        {"a letter before a byte ANSI_1255 leaves out", "AC1015", "ANSI_1255", "\xE0\x81",
         "\u05D0\uFFFD"},
        {"a code page this system lacks", "AC1015", "ANSI_99999", "\xC4", "\u00C4"},
        {"ISO8859-2", "AC1015", "ISO8859-2", "\xA1", "\u0104"},
        // A letter and its combining accent come as one character.
        {"ANSI_1258", "AC1015", "ANSI_1258", "a\xEC", "\u00E1"},
        {"ANSI_874", "AC1015", "ANSI_874", "\xA1", "\u0E01"},
        {"ANSI_949", "AC1015", "ANSI_949", "\xB0\xA1", "\uAC00"},
        {"ANSI_950", "AC1015", "ANSI_950", "\xA4\x40", "\u4E00"},
        // The percent signs and the backslash of an EBCDIC text are its own bytes.
        {"%%nnn of ANSI_037", "AC1015", "ANSI_037", "\x6C\x6C\xF1\xF9\xF3", "A"},
        {"%%d in ANSI_037", "AC1015", "ANSI_037", "\xF5\xF0\x6C\x6C\x84", "50%%d"},
        {"the byte of an ASCII backslash in ANSI_037", "AC1015", "ANSI_037",
         "\xC1\x5C\xE4\x4E\xF0\xF0\xC5\xF9", "A*U+00E9"},
        // A text without high bytes is the converter's too: no ASCII, no %% code.
        {"the bytes of ASCII's %%d in ANSI_037", "AC1015", "ANSI_037", "\x25\x25\x64",
         "\n\n\u00C0"},
        {"the bytes of ASCII's signs in ANSI_500", "AC1015", "ANSI_500", "\x4B\x40\x4B", ". ."},
        {"an EBCDIC file of R2007 is UTF-8", "AC1021", "ANSI_037", "\x4B\x40\\U+00E9", "K@\u00E9"},
    };
    // Each row gets its own decoder, given the row's version and then its code page before
    // decoding. A \U+ escape must name a complete character: a surrogate pair joins into one,
    // while a lone half, character 0 or too few hex digits stay as written; %%nnn takes character
    // nnn of the declared code page.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        halvern::DXFTextDecoder decoder;
        decoder.set_version(row.version);
        decoder.set_code_page(row.code_page);
        std::string text;
        decoder.decode(row.raw, text, halvern::DXFTextDecoder::Escapes::Text);
        EXPECT_EQ(text, row.text);
    }
}

std::string repeated(std::string_view unit, size_t count)
{
    // Joins count copies of unit, reserving the room once; a count of 0 gives an empty string.
    std::string text;
    text.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

// A long text of bytes that its code page refuses costs the converter no more room, nor
// more bytes to go over, than one of the same length that it takes: each refused byte
// costs what a defined one does, as a text, an MTEXT's bytes and a name are decoded.
TEST(DxfTextEncoding, BytesTheCodePageRefusesCostWhatDefinedOnesCost)
{
    constexpr size_t kUnits = 32 * 1024;
    const struct {
        const char* name;
        const char* code_page;
        const char* refused;
        const char* defined;
        const char* refused_read;
    } rows[] = {
        {"ANSI_1253 leaves 0xAA out", "ANSI_1253", "\xAA", "\xC1", "\uFFFD"},
        {"a lead byte of ANSI_936 before a blank", "ANSI_936", "\xB1 ", "\xB0\xA1", "\uFFFD "},
        {"a pair ANSI_949 takes whole as it refuses it", "ANSI_949", "\xA2\xE8", "\xB0\xA1",
         "\uFFFD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both texts hold kUnits units, each refused unit as many bytes as its defined
        // counterpart.
        const std::string refused = repeated(row.refused, kUnits);
        const std::string defined = repeated(row.defined, kUnits);
        struct Cost {
            size_t room;
            size_t converted;
        };
        // Decodes raw three ways with one decoder: as Bytes into read, as Text, and as a name. All
        // three must agree, and the cost returned counts the converter's room and bytes over all
        // of them.
        const auto cost_of = [&](const std::string& raw, std::string& read) {
            halvern::DXFTextDecoder decoder;
            decoder.set_version("AC1015");
            decoder.set_code_page(row.code_page);
            read.clear();
            decoder.decode(raw, read, halvern::DXFTextDecoder::Escapes::Bytes);
            std::string text;
            decoder.decode(raw, text, halvern::DXFTextDecoder::Escapes::Text);
            EXPECT_EQ(text, read);
            std::string scratch;
            EXPECT_EQ(std::string(decoder.name(raw.c_str(), scratch)), read);
            return Cost{decoder.room_made(), decoder.bytes_converted()};
        };
        std::string read;
        // The defined text is measured first; read is then overwritten by the refused text's
        // reading, which is compared below.
        const Cost defined_cost = cost_of(defined, read);
        ASSERT_GT(defined_cost.room, 0u) << "the converter counts its room";
        const Cost refused_cost = cost_of(refused, read);
        EXPECT_EQ(read, repeated(row.refused_read, kUnits));
        // A refused byte may cost no more than a defined one, in room or in bytes converted.
        EXPECT_LE(refused_cost.room, defined_cost.room);
        EXPECT_LE(refused_cost.converted, defined_cost.converted);
    }
}

// The system converter's reading of raw, character by character: the converter is given
// one byte more until it takes a character or refuses what it was given. A character it
// refuses gives U+FFFD, after whatever letter the converter held back for an accent, and
// the reading goes on behind the bytes it took as it refused them (CP949 takes the pair
// A2 E8 whole), or else behind the first byte; so does a character cut off by the end.
// A byte below 0x80 that the converter reads alone as another character (JOHAB's 0x5C,
// the won sign) reads as ASCII where a character starts, as a text of ASCII is kept, in
// a code page whose letters and digits are ASCII; in EBCDIC every byte is the converter's.
// A byte that the converter takes alone without giving anything switches its state (an
// EBCDIC shift-out or shift-in): after a character refused in that state the converter
// is given the byte again, and the reading goes on behind the bytes it was given.
std::string converter_reading(const char* converter_name, std::string_view raw)
{
    // A converter from the row's encoding to UTF-8; if the system has none the function returns a
    // marker text, so the comparison fails instead of reading anything.
    const iconv_t converter = iconv_open("UTF-8", converter_name);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return "no converter";
    std::string read;
    char buffer[64];
    // Runs one iconv call into the 64-byte buffer and appends what it produced, returning errno
    // when the call failed, else 0. With in null, iconv returns the converter to its initial
    // state, writing out whatever that takes.
    const auto take_out = [&](char* in, size_t* in_left) {
        char* target = buffer;
        size_t target_left = sizeof buffer;
        const size_t converted =
            iconv(converter, in == nullptr ? nullptr : &in, in_left, &target, &target_left);
        // errno is read at once, before append can change it.
        const int error = converted == static_cast<size_t>(-1) ? errno : 0;
        read.append(buffer, static_cast<size_t>(target - buffer));
        return error;
    };
    bool remapped[0x80] = {};
    bool is_shift[0x100] = {};
    bool letters_are_ascii = true;
    // Probes each byte value alone on a freshly reset converter.
    for (int value = 0; value <= 0xFF; ++value) {
        char byte = static_cast<char>(value);
        size_t in_left = 1;
        const int error = take_out(&byte, &in_left);
        take_out(nullptr, nullptr);
        // A byte taken without error and without output only switches state, as a shift-out or
        // shift-in does.
        is_shift[value] = error == 0 && read.empty();
        // A byte below 0x80 is remapped when the converter does not give it back as that same
        // ASCII character.
        if (value < 0x80)
            remapped[value] = read != std::string(1, byte);
        const bool is_letter_or_digit = (value >= '0' && value <= '9') ||
                                        (value >= 'A' && value <= 'Z') ||
                                        (value >= 'a' && value <= 'z');
        if (is_letter_or_digit && remapped[value])
            letters_are_ascii = false;
        read.clear();
    }
    // If any ASCII letter or digit is remapped, the code page is not ASCII-based, and no byte is
    // read as ASCII.
    if (!letters_are_ascii)
        std::fill(std::begin(remapped), std::end(remapped), false);
    // The last shift byte the converter took, or -1 while none has been.
    int shift = -1;
    size_t at = 0;
    // How many bytes the converter is offered at at; it grows while the converter asks for more.
    size_t given = 1;
    while (at < raw.size()) {
        const auto byte = static_cast<unsigned char>(raw[at]);
        // A remapped byte at the start of a character is read as its ASCII self; the converter is
        // reset first, so whatever it still held is written out before the byte.
        if (given == 1 && byte < 0x80 && remapped[byte]) {
            take_out(nullptr, nullptr);
            read += raw[at++];
            continue;
        }
        size_t in_left = given;
        const int error = take_out(const_cast<char*>(raw.data() + at), &in_left);
        const size_t taken = given - in_left;
        // EINVAL with nothing taken means an incomplete character: another byte is offered while
        // any remain, and at the end the cut-off character gets U+FFFD.
        const bool is_cut_off = error == EINVAL && taken == 0;
        if (is_cut_off && at + given < raw.size()) {
            ++given;
            continue;
        }
        // A single byte that switches state is remembered, so the state can be restored after a
        // refusal.
        if (taken == 1 && is_shift[byte])
            shift = byte;
        // A refused or cut-off character: the reset writes out any held letter before the U+FFFD,
        // and since it also leaves the shifted state, the last shift byte is fed again.
        if (error == EILSEQ || is_cut_off) {
            take_out(nullptr, nullptr);
            read += "\uFFFD";
            if (shift >= 0) {
                char shift_byte = static_cast<char>(shift);
                size_t one = 1;
                take_out(&shift_byte, &one);
            }
        }
        // Moves past what the converter took; if it took nothing, past all the offered bytes while
        // a shift is active, else past one byte.
        at += taken > 0 ? taken : shift >= 0 ? given : 1;
        given = 1;
    }
    // The final reset writes out a letter still held back at the end.
    take_out(nullptr, nullptr);
    iconv_close(converter);
    return read;
}

// A text in which the converter stops again and again (at a pair it refuses in a
// double-byte part of EBCDIC, at a byte ANSI_1258 leaves out behind each letter) reads as
// the converter reads it, and the converter is handed as many bytes for each unit of the
// text however long the text is: a converter that looks over all it is handed at each
// call (as the checking builds' does) costs in proportion to the text.
TEST(DxfTextEncoding, TextsWhereTheConverterStopsOftenAreHandedToItInProportion)
{
    constexpr size_t kUnits = 2048;
    const struct {
        const char* name;
        const char* code_page;
        const char* converter;
        const char* unit;
    } rows[] = {
        {"a refused pair that takes the shift-in of ANSI_930", "ANSI_930", "CP930",
         "\xC1\x0E\x45\x41\x45\x0F\xC2"},
        {"a refused pair that takes the shift-in of ANSI_939", "ANSI_939", "CP939",
         "\xC1\x0E\x45\x41\x45\x0F\xC2"},
        {"a refused pair that takes the shift-in of ANSI_1364", "ANSI_1364", "CP1364",
         "\xC1\x0E\x45\x41\x45\x0F\xC2"},
        {"a refused pair that takes the shift-in of ANSI_1390", "ANSI_1390", "CP1390",
         "\xC1\x0E\x45\x41\x45\x0F\xC2"},
        {"a refused pair that takes the shift-in of ANSI_1399", "ANSI_1399", "CP1399",
         "\xC1\x0E\x45\x41\x45\x0F\xC2"},
        {"a double-byte part of ANSI_930 never closed", "ANSI_930", "CP930",
         "\xC1\x0E\x45\x41\x45\x42"},
        {"a double-byte part of ANSI_1364 never closed", "ANSI_1364", "CP1364",
         "\xC1\x0E\x45\x41\x45\x42"},
        {"a letter before a byte ANSI_1258 leaves out", "ANSI_1258", "CP1258", "a\x81"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Decodes units repeats of the row's unit in Bytes mode and returns how many bytes the
        // decoder handed to the converter.
        const auto handed = [&](size_t units) {
            const std::string raw = repeated(row.unit, units);
            halvern::DXFTextDecoder decoder;
            decoder.set_version("AC1015");
            decoder.set_code_page(row.code_page);
            std::string read;
            decoder.decode(raw, read, halvern::DXFTextDecoder::Escapes::Bytes);
            // Compared with the reference only at kUnits, to keep the run short; EXPECT_TRUE keeps
            // a failure from printing both long texts.
            if (units == kUnits) {
                EXPECT_TRUE(read == converter_reading(row.converter, raw));
            }
            return decoder.bytes_converted();
        };
        // Measured at one, two and three times the length. A cost in proportion makes the two
        // differences equal; a cost growing with the square, c, 4c and 9c, gives differences 3c
        // and then 5c, failing the check below.
        const size_t once = handed(kUnits);
        const size_t twice = handed(2 * kUnits);
        const size_t three_times = handed(3 * kUnits);
        ASSERT_GT(once, 0u) << "the converter counts what it is handed";
        // The units added to a longer text cost no more than those added before them
        // (the end of each text, where the converter is handed less, cancels out).
        EXPECT_LE(three_times - twice, twice - once);
    }
}

// Every pair of bytes of each code page, one after the other (so that each pair meets
// its neighbours too), reads as the system's converter reads it character by character:
// the characters of single bytes and of pairs, U+FFFD for each byte it refuses and for
// each pair it takes whole as it refuses it, and a letter held back for an accent before
// the U+FFFD that follows it. So does each byte alone.
TEST(DxfTextEncoding, EveryByteOfACodePageReadsAsItsConverterReadsIt)
{
    const struct {
        const char* code_page;
        const char* converter;
    } rows[] = {
        {"ANSI_1250", "CP1250"},
        {"ANSI_1251", "CP1251"},
        {"ANSI_1253", "CP1253"},
        {"ANSI_1254", "CP1254"},
        {"ANSI_1255", "CP1255"},
        {"ANSI_1256", "CP1256"},
        {"ANSI_1257", "CP1257"},
        {"ANSI_1258", "CP1258"},
        {"ANSI_874", "CP874"},
        {"ANSI_932", "CP932"},
        {"ANSI_936", "CP936"},
        {"ANSI_949", "CP949"},
        {"ANSI_950", "CP950"},
        {"ANSI_1361", "JOHAB"},
        {"DOS437", "CP437"},
        {"DOS866", "CP866"},
        {"MACINTOSH", "MACINTOSH"},
        {"ISO8859-7", "ISO-8859-7"},
        {"BIG5", "BIG5"},
        {"GB2312", "GBK"},
        {"KSC5601", "CP949"},
        // EBCDIC, single-byte and with double-byte parts between shift-out and shift-in.
        {"ANSI_037", "CP037"},
        {"ANSI_500", "CP500"},
        {"ANSI_875", "CP875"},
        {"ANSI_1026", "CP1026"},
        {"ANSI_1140", "CP1140"},
        {"ANSI_930", "CP930"},
        {"ANSI_939", "CP939"},
        {"ANSI_1364", "CP1364"},
        {"ANSI_1390", "CP1390"},
        {"ANSI_1399", "CP1399"},
    };
    // Every pair of bytes 1 to 0xFF in turn, 255 times 255 pairs or 130050 bytes; byte 0 is left
    // out.
    std::string raw;
    for (int first = 1; first <= 0xFF; ++first) {
        for (int second = 1; second <= 0xFF; ++second) {
            raw += static_cast<char>(first);
            raw += static_cast<char>(second);
        }
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code_page);
        halvern::DXFTextDecoder decoder;
        decoder.set_version("AC1015");
        decoder.set_code_page(row.code_page);
        std::string read;
        decoder.decode(raw, read, halvern::DXFTextDecoder::Escapes::Bytes);
        const std::string expected = converter_reading(row.converter, raw);
        // The sizes are asserted first so that std::mismatch below walks strings of equal length
        // and the message gives the first byte that differs.
        ASSERT_EQ(read.size(), expected.size());
        EXPECT_TRUE(read == expected)
            << "differs from byte "
            << std::mismatch(read.begin(), read.end(), expected.begin()).first - read.begin();
        // Each byte alone, as a text and as a name: one below 0x80 is ASCII only where the
        // converter reads the letters and digits as ASCII.
        for (int value = 1; value <= 0xFF; ++value) {
            const std::string byte(1, static_cast<char>(value));
            std::string alone;
            decoder.decode(byte, alone, halvern::DXFTextDecoder::Escapes::Bytes);
            std::string scratch;
            const std::string name = decoder.name(byte.c_str(), scratch);
            const std::string reading = converter_reading(row.converter, byte);
            EXPECT_EQ(alone, reading) << "byte " << value;
            EXPECT_EQ(name, reading) << "byte " << value;
        }
    }
}

// Texts that hold what the converter refuses. CP949's converter takes the pair A2 E8 (a
// character of KS X 1001 that CP949 lacks) with it as it refuses it: one U+FFFD, and the
// bytes behind the pair are read, anywhere in a text. Each text is read twice by one
// decoder: first through the converter, then through what it learnt of the pairs.
TEST(DxfTextEncoding, TextsWithARefusedCharacterReadAsTheConverterReadsThem)
{
    const struct {
        const char* name;
        const char* code_page;
        const char* converter;
        std::string raw;
        std::string text;
    } rows[] = {
        {"a pair taken at the end", "ANSI_949", "CP949", " \xA2\xE8", " \uFFFD"},
        {"a lead byte alone", "ANSI_949", "CP949", " \xB0", " \uFFFD"},
        {"a pair taken in the middle", "ANSI_949", "CP949", " \xA2\xE8\x41\x42", " \uFFFDAB"},
        {"a pair taken at the start", "ANSI_949", "CP949", "\xA2\xE8Hi", "\uFFFDHi"},
        {"two pairs taken in a row", "ANSI_949", "CP949", " \xA2\xE8\xA2\xE8Hi", " \uFFFD\uFFFDHi"},
        {"a pair taken before a pair", "ANSI_949", "CP949", " \xA2\xE8\xB0\xA1", " \uFFFD\uAC00"},
        {"a pair taken behind a pair", "ANSI_949", "CP949", "\xB0\xA1\xA2\xE8z", "\uAC00\uFFFDz"},
        {"a pair taken between its neighbours", "ANSI_949", "CP949", "\xA2\xE7\xA2\xE8\xA2\xE6",
         "\u00AE\uFFFD\u20AC"},
        {"a pair taken before a byte refused alone", "ANSI_949", "CP949", " \xA2\xE8\x80z",
         " \uFFFD\uFFFDz"},
        {"a pair taken before a lead byte refused with its second", "ANSI_949", "CP949",
         " \xA2\xE8\xB1 z", " \uFFFD\uFFFD z"},
        {"KSC5601", "KSC5601", "CP949", "\xB0\xA1\xA2\xE8z", "\uAC00\uFFFDz"},
        // JOHAB's converter reads 0x5C as the won sign, CP864's 0x25 as the Arabic
        // percent sign: where they start a character they are ASCII, as in a text
        // without high bytes.
        {"a backslash behind a byte JOHAB refuses alone", "ANSI_1361", "JOHAB", "X\x80\\Z",
         "X\uFFFD\\Z"},
        {"a backslash behind a lead byte JOHAB refuses with it", "ANSI_1361", "JOHAB", "X\x84\\Z",
         "X\uFFFD\\Z"},
        {"a backslash behind a pair of JOHAB", "ANSI_1361", "JOHAB", "X\xC9\xA1\\Z", "X\uD1A0\\Z"},
        {"a backslash behind a lead byte cut off by the end", "ANSI_1361", "JOHAB", "\\\xC9",
         "\\\uFFFD"},
        {"a percent sign behind a letter of DOS864", "DOS864", "CP864", "5%\x80", "5%\u00B0"},
        // EBCDIC has its blank, its percent sign and the shift-out and shift-in around a
        // double-byte part below 0x80: its bytes are the converter's. A pair it refuses
        // in a double-byte part is one U+FFFD, and the part goes on behind it.
        {"the letters, blanks and percent sign of ANSI_037", "ANSI_037", "CP037",
         "\xC8\xC5\xD3\xD3\xD6\x40\xE6\xD6\xD9\xD3\xC4\x40\xF5\xF0\x6C", "HELLO WORLD 50%"},
        {"the letters, blanks and percent sign of ANSI_500", "ANSI_500", "CP500",
         "\xC8\xC5\xD3\xD3\xD6\x40\xE6\xD6\xD9\xD3\xC4\x40\xF5\xF0\x6C", "HELLO WORLD 50%"},
        {"a double-byte part of ANSI_930", "ANSI_930", "CP930", "\xC1\x0E\x45\x41\x0F\xC2",
         "A\u4E00B"},
        {"a double-byte part of ANSI_939", "ANSI_939", "CP939", "\xC1\x0E\x45\x41\x0F\xC2",
         "A\u4E00B"},
        {"a double-byte part of ANSI_1364", "ANSI_1364", "CP1364", "\xC1\x0E\x45\x41\x0F\xC2",
         "A\u30A1B"},
        {"a double-byte part of ANSI_1390", "ANSI_1390", "CP1390", "\xC1\x0E\x45\x41\x0F\xC2",
         "A\u4E00B"},
        {"a double-byte part of ANSI_1399", "ANSI_1399", "CP1399", "\xC1\x0E\x45\x41\x0F\xC2",
         "A\u4E00B"},
        {"a pair ANSI_930 refuses in a double-byte part", "ANSI_930", "CP930",
         "\xC1\x0E\x45\x41\x41\x40\x45\x41\x0F\xC2", "A\u4E00\uFFFD\u4E00B"},
        {"a pair ANSI_1364 refuses in a double-byte part", "ANSI_1364", "CP1364",
         "\xC1\x0E\x45\x41\x41\x40\x45\x41\x0F\xC2", "A\u30A1\uFFFD\u30A1B"},
        // 0x57 of ANSI_930 and 0x41 of ANSI_1364 are no character alone.
        {"a refused pair before a pair whose lead ANSI_930 refuses alone", "ANSI_930", "CP930",
         "\xC1\x0E\x41\x40\x57\x41\x0F\xC2", "A\uFFFD\u524FB"},
        {"a refused pair before a pair whose lead ANSI_1364 refuses alone", "ANSI_1364", "CP1364",
         "\xC1\x0E\x41\x40\x41\x41\x0F\xC2", "A\uFFFD\u3001B"},
        {"a byte ANSI_930 refuses behind a shift-in", "ANSI_930", "CP930",
         "\xC1\x0E\x45\x41\x0F\x57\xC2", "A\u4E00\uFFFDB"},
        {"a lead byte cut off by the end of a double-byte part", "ANSI_930", "CP930",
         "\xC1\x0E\x45", "A\uFFFD"},
        // Nor is an EBCDIC text without high bytes ASCII.
        {"signs of ANSI_037 below 0x80", "ANSI_037", "CP037", "\x4E\x60\x5C\x61\x7E", "+-*/="},
        {"brackets of ANSI_037 below 0x80", "ANSI_037", "CP037", "\x4D\x5D", "()"},
        {"a double-byte part of ANSI_930 without high bytes", "ANSI_930", "CP930",
         "\x0E\x45\x62\x45\x66\x0F", "\u65E5\u672C"},
        {"a double-byte part of ANSI_1399 without high bytes", "ANSI_1399", "CP1399",
         "\x0E\x45\x62\x45\x66\x0F", "\u65E5\u672C"},
    };
    // The reference reading must give the row's text first, so each row pins down the converter as
    // well as the decoder.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(converter_reading(row.converter, row.raw), row.text);
        halvern::DXFTextDecoder decoder;
        decoder.set_version("AC1015");
        decoder.set_code_page(row.code_page);
        // Each pass checks the Bytes, Text and name readings alike.
        for (const char* reading : {"first", "again"}) {
            SCOPED_TRACE(reading);
            std::string read;
            decoder.decode(row.raw, read, halvern::DXFTextDecoder::Escapes::Bytes);
            EXPECT_EQ(read, row.text);
            std::string text;
            decoder.decode(row.raw, text, halvern::DXFTextDecoder::Escapes::Text);
            EXPECT_EQ(text, row.text);
            std::string scratch;
            EXPECT_EQ(std::string(decoder.name(row.raw.c_str(), scratch)), row.text);
        }
    }
}

// JOHAB's converter reads 0x5C as the won sign. Behind a byte it refuses alone, a lead
// byte it refuses with the backslash as its second, and a pair, the backslash starts the
// escape it starts in a text of ASCII, in a TEXT and in an MTEXT. An EBCDIC text has its
// backslash and its plus sign elsewhere: its escapes are written in its own bytes. Each
// text is read twice by one decoder: first through the converter, then through what it
// learnt.
TEST(DxfTextEncoding, EscapesKeepTheirMeaningInJohabAndEbcdicTexts)
{
    const struct {
        const char* name;
        const char* code_page;
        std::string raw;
        std::string text;
        std::string mtext;
    } rows[] = {
        {"\\P behind a byte refused alone", "ANSI_1361", "X\x80\\PY", "X\uFFFD\\PY", "X\uFFFD\nY"},
        {"\\P behind a lead byte refused", "ANSI_1361", "X\x84\\PY", "X\uFFFD\\PY", "X\uFFFD\nY"},
        {"\\P behind a pair", "ANSI_1361", "X\xC9\xA1\\PY", "X\uD1A0\\PY", "X\uD1A0\nY"},
        {"\\U+ behind a byte refused alone", "ANSI_1361", "X\x80\\U+00E9Y", "X\uFFFD\u00E9Y",
         "X\uFFFD\u00E9Y"},
        {"\\U+ behind a lead byte refused", "ANSI_1361", "X\x84\\U+00E9Y", "X\uFFFD\u00E9Y",
         "X\uFFFD\u00E9Y"},
        {"\\M+ behind a byte refused alone", "ANSI_1361", "X\x80\\M+3B0A1Y", "X\uFFFD\uAC00Y",
         "X\uFFFD\uAC00Y"},
        {"\\M+ behind a lead byte refused", "ANSI_1361", "X\x84\\M+3B0A1Y", "X\uFFFD\uAC00Y",
         "X\uFFFD\uAC00Y"},
        {"an escaped backslash behind a byte refused alone", "ANSI_1361", "X\x80\\\\Y",
         "X\uFFFD\\\\Y", "X\uFFFD\\Y"},
        {"\\P of ANSI_037 behind a percent sign", "ANSI_037", "\xF5\xF0\x6C\xE0\xD7\xC1", "50%\\PA",
         "50%\nA"},
        {"\\U+ of ANSI_037 behind a blank", "ANSI_037", "\xC1\x40\xE0\xE4\x4E\xF0\xF0\xC5\xF9",
         "A \u00E9", "A \u00E9"},
        {"\\P of ANSI_939 behind a double-byte part", "ANSI_939", "\x0E\x45\x41\x0F\xE0\xD7\xC2",
         "\u4E00\\PB", "\u4E00\nB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        halvern::DXFTextDecoder decoder;
        decoder.set_version("AC1015");
        decoder.set_code_page(row.code_page);
        // Text mode keeps \P as written but interprets \U+ and \M+; the MTEXT column runs the
        // Bytes reading through mtext_shown_text, which turns \P into a newline and an escaped
        // backslash into one.
        for (const char* reading : {"first", "again"}) {
            SCOPED_TRACE(reading);
            std::string text;
            decoder.decode(row.raw, text, halvern::DXFTextDecoder::Escapes::Text);
            EXPECT_EQ(text, row.text);
            std::string bytes;
            decoder.decode(row.raw, bytes, halvern::DXFTextDecoder::Escapes::Bytes);
            std::string shown;
            halvern::entity::mtext_shown_text(bytes, shown);
            EXPECT_EQ(shown, row.mtext);
        }
    }
}

TEST(DxfPolylineCorners, IncludeEveryVertexAndTheArcsExtremes)
{
    // The last vertex carries a stray bulge: it still counts.
    const VertexRec vertices[] = {
        {{0, 0, 0}, 0.0, 0}, {{2, 0, 0}, -1.0, 0}, {{4, 0, 0}, 0.0, 0}, {{4, 5, 0}, 0.7, 0}};
    Point3DRec min{};
    Point3DRec max{};
    // All four vertices: the box spans (0, 0) to (4, 5), the half circle's top at y 1 lying inside
    // it.
    halvern::DXFPolylineCorners(vertices, 4, &min, &max);
    expect_point(min, 0, 0, 0);
    expect_point(max, 4, 5, 0);
    // The bulge -1 from (2, 0) to (4, 0) is the half circle above the chord.
    halvern::DXFPolylineCorners(vertices, 3, &min, &max);
    expect_point(max, 4, 1, 0);
    // A count of 0 sets both corners to the origin, overwriting the earlier result.
    halvern::DXFPolylineCorners(vertices, 0, &min, &max);
    expect_point(min, 0, 0, 0);
    expect_point(max, 0, 0, 0);
}

// The extents as the arcs themselves give them: every vertex, and each axis point of a
// bulged segment's arc (CreateBulgeArc) that its sweep passes.
void reference_corners(const std::vector<VertexRec>& vertices, Point3DRec& min, Point3DRec& max)
{
    // The box starts at the first vertex, so vertices must not be empty; z is kept at 0.
    min = {vertices[0].vx_Point.x, vertices[0].vx_Point.y, 0.0};
    max = min;
    const auto fold = [&](double x, double y) {
        min.x = std::min(min.x, x);
        min.y = std::min(min.y, y);
        max.x = std::max(max.x, x);
        max.y = std::max(max.y, y);
    };
    for (const VertexRec& vertex : vertices)
        fold(vertex.vx_Point.x, vertex.vx_Point.y);
    // For each segment CreateBulgeArc builds its arc; a segment for which it returns 0 adds
    // nothing beyond its end points.
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        ItemRec arc{};
        if (CreateBulgeArc(&vertices[i], &vertices[i + 1], &arc) == 0)
            continue;
        const ArcRec& a = arc.it_Arc;
        // The four axis directions as an angle and unit offsets: at angle 0 the arc's rightmost
        // point is the centre plus (radius, 0), at pi/2 its top, and so on.
        const double axis[4][3] = {
            {0.0, 1.0, 0.0}, {kPi / 2, 0.0, 1.0}, {kPi, -1.0, 0.0}, {-kPi / 2, 0.0, -1.0}};
        for (const auto& [angle, x, y] : axis) {
            // An axis point counts only where DXFAngleInSweep finds its angle inside the arc's
            // sweep, in the arc's direction.
            if (halvern::DXFAngleInSweep(a.ar_Start, angle, a.ar_End, a.ar_Dir) != 0)
                fold(a.ar_Centre.x + x * a.ar_Radius, a.ar_Centre.y + y * a.ar_Radius);
        }
    }
}

TEST(DxfPolylineCorners, AgreeWithTheExtremesOfTheArcsThemselves)
{
    // Bulges of every size and sign, half circles and near-half circles, and chords
    // along the axes (where an axis point of the arc is an end point), at scales from
    // small to large: the box of each segment comes without the arc's angles, and must
    // give what the arcs give up to the rounding of a few products.
    const double bulges[] = {0.0,  1e-9,       1e-3, 0.2, -0.41421356, 0.99, 1.0,
                             -1.0, 1.0 + 5e-7, -1.5, 3.0, -40.0,       1e6};
    // A fixed seed for a linear congruential step, so every run draws the same polylines.
    uint32_t seed = 12345;
    const auto next = [&seed](double scale) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the state over 2^24 give a value in [0, 1); less 0.5 and times scale,
        // a coordinate in [-scale/2, scale/2).
        return (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * scale;
    };
    for (const double scale : {1e-3, 1.0, 1e5}) {
        // 200 polylines of six vertices at each of the three scales.
        for (int polyline = 0; polyline < 200; ++polyline) {
            std::vector<VertexRec> vertices;
            for (int i = 0; i < 6; ++i) {
                VertexRec vertex{};
                vertex.vx_Point = {next(scale), next(scale), 0.0};
                // Every third polyline runs along the axes from one vertex to the next.
                if (polyline % 3 == 0 && i > 0)
                    (i % 2 ? vertex.vx_Point.y : vertex.vx_Point.x) =
                        i % 2 ? vertices.back().vx_Point.y : vertices.back().vx_Point.x;
                // Index (polyline + 5i) mod 13 picks six different bulges per polyline, and
                // successive polylines shift the mix over all thirteen.
                vertex.vx_Bulge = bulges[(polyline + i * 5) % std::size(bulges)];
                vertices.push_back(vertex);
            }
            SCOPED_TRACE("scale " + std::to_string(scale) + ", polyline " +
                         std::to_string(polyline));
            Point3DRec min{};
            Point3DRec max{};
            halvern::DXFPolylineCorners(vertices.data(), static_cast<int32_t>(vertices.size()),
                                        &min, &max);
            Point3DRec expected_min{};
            Point3DRec expected_max{};
            reference_corners(vertices, expected_min, expected_max);
            // The tolerance grows with the larger of the scale and the box's size: at scale 1e5
            // with a box 8e4 wide it is 1e-4.
            const double near = 1e-9 * std::max({scale, std::fabs(expected_max.x - expected_min.x),
                                                 std::fabs(expected_max.y - expected_min.y)});
            EXPECT_NEAR(min.x, expected_min.x, near);
            EXPECT_NEAR(min.y, expected_min.y, near);
            EXPECT_NEAR(max.x, expected_max.x, near);
            EXPECT_NEAR(max.y, expected_max.y, near);
        }
    }
}
}

}
