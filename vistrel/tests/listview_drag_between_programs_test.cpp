// Drags between a list-view control and another program (drag_peer) on a real X display:
// the pointer is driven through the X test extension, the drag runs through the window
// system. An item dragged out of the control gives the peer the text and the file list
// that the control's events offer; text dragged in from the peer reaches the control's
// drop event. Run under Xvfb (run_under_xvfb.sh); skipped without the extension.

#include "framework/forms.h"
#include "listview/control/listview.h"
#include "listview/input/ole_drag.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/qt.h"
#include "platform/user_messages.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <vector>

// Last: the X headers define names (None, True, ...) that the headers above use.
#include "test_support/peer_program.h"
#include "test_support/run_until.h"
#include "test_support/x_pointer.h"

#ifndef DRAG_PEER_PROGRAM
#error "DRAG_PEER_PROGRAM names the other program"
#endif

namespace listview_drag_between_programs_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// The control's form and the peer's window, side by side on the screen.
constexpr int kFormX = 50;
constexpr int kFormY = 50;
constexpr int kFormSize = 220;
constexpr int kPeerX = 600;
constexpr int kPeerY = 50;

using x_pointer::run_until;

FORMATETC global_format(CLIPFORMAT format)
{
    FORMATETC record;
    record.cfFormat = format;
    record.dwAspect = DVASPECT_CONTENT;
    record.lindex = -1;
    record.tymed = TYMED_HGLOBAL;
    return record;
}

HGLOBAL block_of(const QByteArray& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes.size()));
    std::memcpy(GlobalLock(block), bytes.constData(), static_cast<size_t>(bytes.size()));
    GlobalUnlock(block);
    return block;
}

// The text zero-ended in UTF-16, as CF_UNICODETEXT holds it.
QByteArray unicode_text(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
}

// A CF_HDROP block: the header, then each name zero-ended in UTF-16, then one more zero.
QByteArray drop_files(const QStringList& files)
{
    DROPFILES head{};
    head.pFiles = sizeof head;
    head.fWide = TRUE;
    QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof head);
    for (const QString& file : files)
        bytes.append(unicode_text(file));
    bytes.append(2, '\0');
    return bytes;
}

// The control fills a shown form; its items can be dragged and it takes drops.
class BetweenPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pointer.available())
            GTEST_SKIP() << "the display has no X test extension";
        Application->CreateForm(m_form);
        m_form->SetBounds(kFormX, kFormY, kFormSize, kFormSize);
        m_listview = new TLqListview(m_form);
        m_listview->SetParent(m_form);
        m_listview->SetBorderStyle(bsNone);
        m_listview->SetAlign(alClient);
        m_listview->DragManager()->SetEnabled(true);
        for (const char* caption : {"plate.dxf", "bracket.dxf", "flange.dxf"})
            m_listview->Items()->Add(nullptr)->SetCaption(QString::fromUtf8(caption));
        m_form->Show();
        ASSERT_TRUE(run_until([this] { return m_form->Visible(); }));
        QWidget* widget = platform::WidgetOf(m_listview->Handle());
        ASSERT_NE(widget, nullptr);
        // The pointer finds the control once the display shows its window.
        ASSERT_TRUE(run_until([widget] {
            const QWindow* window = widget->window()->windowHandle();
            return window != nullptr && window->isExposed();
        }));
    }
    void TearDown() override
    {
        m_peer.stop();
        if (m_form != nullptr)
            Free(m_form);
        Application->ProcessMessages();
    }

    // The middle of the item's icon on the screen.
    TPoint on_item(int index) const
    {
        const TRect r = m_listview->Scrollbars()->MapViewRectToWindowRect(
            m_listview->Items()->Items(index)->ViewRect(), true);
        return m_listview->ClientToScreen(TPoint{(r.Left + r.Right) / 2, r.Top + 12});
    }

    x_pointer::PointerScript m_pointer;
    TForm* m_form = nullptr;
    TLqListview* m_listview = nullptr;
    // It says "over" when a drag first comes over it.
    x_pointer::PeerProgram m_peer{DRAG_PEER_PROGRAM};
};

}

TEST_F(BetweenPrograms, AnItemDraggedOutGivesTheOtherProgramItsTextAndFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString received = folder.filePath(QStringLiteral("received.txt"));
    const QStringList files{folder.filePath(QStringLiteral("bracket 1.dxf")),
                            folder.filePath(QStringLiteral("bracket 2.dxf"))};
    for (const QString& file : files) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }

    TLqListview* lv = m_listview;
    lv->OnOLEDragStart = [](TObject*, IDataObject*, TLqCommonDropEffects& available, bool& allow) {
        available = TLqCommonDropEffects{cdeCopy, cdeMove};
        allow = true;
    };
    // The data object holds only the drag image: the control's events list and give
    // the rest.
    lv->OnOLEGetCustomFormats = [](TObject*, int, std::vector<FORMATETC>& formats) {
        formats.push_back(global_format(CF_UNICODETEXT));
        formats.push_back(global_format(CF_HDROP));
    };
    lv->OnOLEQueryData = [](TObject*, const FORMATETC& format, bool& available, bool& handled) {
        available = format.cfFormat == CF_UNICODETEXT || format.cfFormat == CF_HDROP;
        handled = true;
    };
    lv->OnOLEGetData = [&](TObject*, const FORMATETC& format, STGMEDIUM& medium, bool& handled) {
        TLqItem* dragged = lv->DragManager()->DragItem();
        if (dragged == nullptr)
            return;
        if (format.cfFormat == CF_UNICODETEXT)
            medium.hGlobal = block_of(unicode_text(dragged->Caption()));
        else if (format.cfFormat == CF_HDROP)
            medium.hGlobal = block_of(drop_files(files));
        else
            return;
        medium.tymed = TYMED_HGLOBAL;
        handled = true;
    };
    std::vector<TLqOLEDragResult> ended;
    lv->OnOLEDragEnd = [&](TObject*, IDataObject*, TLqOLEDragResult result, TLqCommonDropEffects,
                           TLqCommonKeyStates) { ended.push_back(result); };
    std::vector<TLqCommonDropEffects> feedback;
    lv->OnOLEGiveFeedback = [&](TObject*, TLqCommonDropEffects effect, bool&) {
        feedback.push_back(effect);
    };

    ASSERT_TRUE(m_peer.start(
        {QStringLiteral("receive"), QString::number(kPeerX), QString::number(kPeerY), received}));
    const TPoint from = on_item(1);
    m_pointer.move(from.X, from.Y);
    m_pointer.press();
    // The drag starts where the pointer leaves the press's drag rectangle: still on the
    // item.
    m_pointer.glide(from.X, from.Y, from.X + 8, from.Y + 8, 4);
    m_pointer.glide(from.X + 8, from.Y + 8, kPeerX + 100, kPeerY + 100);
    // The release drops only where the control heard the peer take the drag: before the
    // peer's answer it would cancel. The drag runs in a modal loop, so the script waits.
    m_pointer.wait_for(
        [&] { return m_peer.said("over") && !feedback.empty() && !feedback.back().Empty(); });
    m_pointer.release();
    m_pointer.start();
    ASSERT_TRUE(run_until([&] { return !ended.empty(); })) << "the drag never ended";
    EXPECT_FALSE(m_pointer.gave_up()) << "the peer's answer never came";
    EXPECT_EQ(ended, std::vector<TLqOLEDragResult>{cdrDrop});
    ASSERT_TRUE(m_peer.finished());
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("text:bracket.dxf"), QStringLiteral("file:") + files[0],
                           QStringLiteral("file:") + files[1]}));
    EXPECT_FALSE(lv->States().Contains(ebcsDragging));
}

TEST_F(BetweenPrograms, TextDraggedInFromTheOtherProgramReachesTheDropEvent)
{
    TLqListview* lv = m_listview;
    struct Drop {
        QString text;
        TPoint at;
    };
    std::vector<Drop> drops;
    lv->OnOLEDragDrop = [&](TObject*, IDataObject* data, TLqCommonKeyStates, const TPoint& at,
                            TLqCommonDropEffects, TLqCommonDropEffect&, bool&) {
        FORMATETC format = global_format(CF_UNICODETEXT);
        STGMEDIUM medium;
        QString text;
        if (data != nullptr && data->GetData(&format, &medium) == S_OK) {
            text = QString::fromUtf16(static_cast<const char16_t*>(GlobalLock(medium.hGlobal)));
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        drops.push_back(Drop{text, at});
    };
    ASSERT_TRUE(m_peer.start({QStringLiteral("send"), QString::number(kPeerX),
                              QString::number(kPeerY), QStringLiteral("text from the peer")}));
    // The places the control heard, on the screen.
    x_pointer::Places over;
    lv->OnOLEDragOver = [&](TObject*, TLqCommonKeyStates, const TPoint& at, TLqCommonDropEffects,
                            TLqCommonDropEffect&) {
        const TPoint screen = m_listview->ClientToScreen(at);
        over.emplace_back(screen.X, screen.Y);
    };
    const TPoint to = m_listview->ClientToScreen(TPoint{100, 150});
    m_pointer.move(kPeerX + 100, kPeerY + 100);
    m_pointer.press();
    m_pointer.glide(kPeerX + 100, kPeerY + 100, to.X, to.Y);
    m_pointer.start();
    // The other program tells the control the pointer's place only as it moves and its
    // answers come: the drag is brought to rest where the control heard the drop point
    // last, so that the release drops there.
    ASSERT_TRUE(x_pointer::rest_drag_on(m_pointer, to.X, to.Y, [&] { return over; }))
        << "the drag never came to rest over the drop point";
    m_pointer.release();
    m_pointer.start();
    ASSERT_TRUE(run_until([&] { return !drops.empty(); })) << "no drop arrived";
    EXPECT_EQ(drops[0].text, QStringLiteral("text from the peer"));
    EXPECT_EQ(drops[0].at, (TPoint{100, 150}));
    ASSERT_TRUE(m_peer.finished());
    const QByteArray& output = m_peer.output();
    EXPECT_TRUE(output.contains("action ") && !output.contains("action 0"))
        << output.constData() << " (0: refused)";
    EXPECT_FALSE(lv->DragManager()->Dragging());
}

}

// The program's setting, as the viewer's: a QApplication on the display made first,
// numbers in the C locale, the forms unit and the list-view unit around the tests.
int main(int argc, char** argv)
{
    fw::PrepareQtApplication();
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    fw::InitializeFormsUnit();
    fw::Application->Initialize();
    vistrel::listview::InitializeListviewUnit();
    const int result = RUN_ALL_TESTS();
    vistrel::listview::FinalizeListviewUnit();
    fw::FinalizeFormsUnit();
    return result;
}
