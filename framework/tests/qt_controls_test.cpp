// Controls on Qt widgets: the folder tree, edits, the screen's cursor, the style, and
// the pixels that panels and their graphic children paint.

#include "framework/forms.h"
#include "framework/shellctrls.h"
#include "framework/stdctrls.h"
#include "platform/qt.h"
#include "qstring_printer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFileSystemModel>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <vector>

namespace qt_controls_tests {

using namespace fw;

namespace {

// A shown form freed at the end of the test.
class QtForm : public ::testing::Test {
protected:
    // Shows a 320x240 form owned by Application and runs pending messages, so the window exists
    // before each test adds controls.
    void SetUp() override
    {
        m_form = new TForm(Application);
        m_form->AfterConstruction();
        m_form->SetBounds(0, 0, 320, 240);
        m_form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // Frees the form, then runs pending messages again so this form's messages are handled
        // here and not in a later test.
        Free(m_form);
        Application->ProcessMessages();
    }
    TForm* form() const { return m_form; }

private:
    TForm* m_form = nullptr;
};

TEST_F(QtForm, SettingTheTreesPathSelectsTheFolderAndTellsOnce)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The canonical path, so the expected strings match the paths the tree reports even if the
    // temporary folder's path runs through a link.
    const QString root = QDir(temp.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    QFile file(root + QStringLiteral("/a/drawing.dxf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto* tree = new TShellTreeView(form());
    tree->SetObjectTypes({otFolders});
    tree->SetShowRoot(false);
    tree->SetIndent(19);
    tree->SetParent(form());
    tree->SetAlign(alClient);
    ASSERT_NE(tree->TreeView(), nullptr);
    // SetShowRoot(false) and SetIndent(19) must reach the underlying QTreeView as no root
    // decoration and an indentation of 19.
    EXPECT_FALSE(tree->TreeView()->rootIsDecorated());
    EXPECT_EQ(tree->TreeView()->indentation(), 19);

    std::vector<QString> changes;
    // Records every change with the node's path and checks that the tree itself is the sender.
    tree->OnChange = [&](TObject* sender, TTreeNode* node) {
        EXPECT_EQ(sender, tree);
        changes.push_back(node->Path());
    };
    const QString folder = root + QStringLiteral("/a/b");
    tree->SetPath(folder);
    // A single SetPath raises exactly one change, carrying the selected folder.
    EXPECT_EQ(changes, std::vector<QString>{folder});
    EXPECT_EQ(tree->Path(), folder);

    // Neither a file nor a missing folder moves the selection.
    tree->SetPath(root + QStringLiteral("/a/drawing.dxf"));
    tree->SetPath(root + QStringLiteral("/missing"));
    EXPECT_EQ(tree->Path(), folder);
    EXPECT_EQ(changes.size(), 1u);

    // Only folders are rows: the model filters the file out of its parent.
    QFileSystemModel* model = tree->Model();
    // The folders-only object type leaves QDir::Files out of the model's filter.
    EXPECT_FALSE(model->filter().testFlag(QDir::Files));
    const QModelIndex parent = model->index(root + QStringLiteral("/a"));
    for (int row = 0; row < model->rowCount(parent); ++row)
        EXPECT_NE(model->index(row, 0, parent).data().toString(), QStringLiteral("drawing.dxf"));
}

TEST_F(QtForm, EditsKeepTheirTextAndTakeKeysOnlyAsTheirMessagesAreHandled)
{
    // Text set before the edit has a parent must survive into the QLineEdit created later.
    auto* edit = new TEdit(form());
    edit->SetText(QStringLiteral("before the window"));
    edit->SetParent(form());
    edit->SetBounds(10, 10, 200, 24);
    auto* line = qobject_cast<QLineEdit*>(edit->Editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("before the window"));
    edit->SetText(QStringLiteral("part 7"));
    EXPECT_EQ(line->text(), QStringLiteral("part 7"));
    edit->SelectAll();
    EXPECT_EQ(line->selectedText(), QStringLiteral("part 7"));

    std::vector<WORD> keys;
    // Key-down sees virtual keys, so x and y arrive as 'X' and 'Y'. Setting key to 0 stops the
    // key's own work.
    edit->OnKeyDown = [&keys](TObject*, WORD& key, TShiftState) {
        keys.push_back(key);
        if (key == VK_BACK)
            key = 0; // the key's own work (deleting) never reaches the editor
    };
    // Key-press sees characters; zeroing 'x' keeps it from being typed while the key-down still
    // records it.
    edit->OnKeyPress = [](TObject*, char16_t& key) {
        if (key == u'x')
            key = 0; // a character dropped is never typed
    };
    // Moving the cursor to the end also clears the SelectAll selection. Otherwise the typed 'y'
    // would replace "part 7" instead of appending to it.
    line->setCursorPosition(line->text().size());
    const struct {
        int qt_key;
        QString text;
    } typed[] = {{Qt::Key_X, QStringLiteral("x")},
                 {Qt::Key_Y, QStringLiteral("y")},
                 {Qt::Key_Backspace, QStringLiteral("\b")}};
    for (const auto& key : typed) {
        // Each key is sent as a press carrying its text, then a release with none.
        platform::test::SendKeyInput(edit->Handle(), true, key.qt_key, Qt::NoModifier, key.text);
        platform::test::SendKeyInput(edit->Handle(), false, key.qt_key, Qt::NoModifier, QString());
    }
    // The keys wait in the queue as the window's messages.
    EXPECT_EQ(edit->Text(), QStringLiteral("part 7"));
    Application->ProcessMessages();
    EXPECT_EQ(keys, (std::vector<WORD>{'X', 'Y', VK_BACK}));
    // The result is "part 7y": 'x' dropped at key-press, 'y' typed, and the backspace stopped at
    // key-down.
    EXPECT_EQ(edit->Text(), QStringLiteral("part 7y"));
}

TEST(Screen, TheHourglassCoversEveryWindowUntilTheDefaultComesBack)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A non-default cursor is set as the application's override cursor, so it covers every window.
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crHandPoint);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // crDefault removes the override entirely rather than setting an arrow.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // crNone has no cursor object, while the hourglass has one.
    EXPECT_EQ(Screen->Cursors(crNone), nullptr);
    EXPECT_NE(Screen->Cursors(crHourGlass), nullptr);
}

TEST(Screen, TheDesktopSizeIsThePlatformsAndCanBeSet)
{
    // The forced size must be read back unchanged.
    platform::test::SetDesktopSize(3840, 1200);
    EXPECT_EQ(Screen->DesktopWidth(), 3840);
    EXPECT_EQ(Screen->DesktopHeight(), 1200);
    // Sets the size back to 0 by 0 after the checks.
    platform::test::SetDesktopSize(0, 0);
}

TEST(Application, StartsOnFusionWithTheFixedSystemColours)
{
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    // The highlight must be the same for active and inactive windows.
    const QColor highlight = QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
    EXPECT_EQ(highlight, QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    const TColor expected = ColorToRGB(clHighlight);
    // TColor keeps red in its low byte and blue in bits 16 to 23, so the bytes are swapped into
    // QColor's (red, green, blue) order.
    EXPECT_EQ(highlight, QColor(expected & 0xFF, (expected >> 8) & 0xFF, (expected >> 16) & 0xFF));
}

// Converts a TColor, including system colours resolved through ColorToRGB, to a QRgb. For 0x71B8FF
// that is red 0xFF, green 0xB8, blue 0x71.
QRgb rgb_of(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TEST_F(QtForm, PanelsPaintTheirColourAndTheirGraphicChildrenOverIt)
{
    auto* panel = new TPanel(form());
    // With no outer bevel, pixel (5,5) shows the panel's own colour rather than an edge.
    panel->SetBevelOuter(bvNone);
    panel->SetColor(0x71B8FF);
    panel->SetParent(form());
    panel->SetBounds(0, 0, 100, 60);
    auto* label = new TLabel(form());
    label->SetAutoSize(false);
    // Without this the label would take the panel's colour, and the red check would fail.
    label->SetParentColor(false);
    label->SetColor(clRed);
    label->SetParent(panel);
    label->SetBounds(50, 20, 30, 20);
    // Invalidate, then process messages, so the paint has happened before the surface is read.
    panel->Invalidate();
    Application->ProcessMessages();
    const QImage surface = platform::test::WindowSurface(panel->Handle());
    ASSERT_FALSE(surface.isNull());
    EXPECT_EQ(surface.pixel(5, 5) & 0xFFFFFF, rgb_of(0x71B8FF) & 0xFFFFFF);
    EXPECT_EQ(surface.pixel(60, 30) & 0xFFFFFF, rgb_of(clRed) & 0xFFFFFF);
    // The label spans x 50 to 79 and y 20 to 39, so (60,30) is inside it and (49,30) is the panel
    // column just left of it.
    EXPECT_EQ(surface.pixel(49, 30) & 0xFFFFFF, rgb_of(0x71B8FF) & 0xFFFFFF);
}

TEST(Controls, ImagesPlaceTheirPictureAndTakeItsSize)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 100, 50);
    TBitmap bitmap;
    bitmap.SetSize(20, 10);
    // A 20x10 picture in a 100x50 control.
    image.Picture()->SetGraphic(&bitmap);
    const struct {
        const char* name;
        bool center;
        bool stretch;
        bool proportional;
        // Centred: ((100-20)/2, (50-10)/2) = (40, 20) to (60, 30). The picture's 2:1 shape equals
        // the control's, so proportional stretching fills it all.
        TRect expected;
    } kCases[] = {
        {"top-left", false, false, false, Rect(0, 0, 20, 10)},
        {"centred", true, false, false, Rect(40, 20, 60, 30)},
        {"stretched", false, true, false, Rect(0, 0, 100, 50)},
        {"proportional", true, true, true, Rect(0, 0, 100, 50)},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        image.SetCenter(row.center);
        image.SetStretch(row.stretch);
        image.SetProportional(row.proportional);
        EXPECT_EQ(image.DestRect(), row.expected);
    }
    // AutoSize resizes the control to the picture's 20x10.
    image.SetAutoSize(true);
    EXPECT_EQ(image.Width(), 20);
    EXPECT_EQ(image.Height(), 10);
}

}

}
