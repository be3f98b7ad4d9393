// The control's operations: cut marks and the clipboard, its saved state in streams and
// files, the focus, and the platform's drag loop with the selected items painted for it.
#include "listview/control/listview.h"

#include "framework/forms.h"
#include "listview/accessibility/task_panel.h"
#include "listview/common/input_conversions.h"
#include "listview/control/header.h"
#include "listview/control/scoped_locks.h"
#include "listview/input/selection.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/stream_io.h"
#include "listview/painting/alpha_blender.h"
#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/user_input.h"

#include <mutex>

using namespace fw;

namespace vistrel::listview {

namespace {

// Written first by SaveToStream and handed to the group and header writers. LoadFromStream instead
// passes on the version it reads back.
constexpr int kStreamVersion = 6;

}

// Clears the cut flag on every item of every group, whether visible or not.
void TCustomLqListview::ClearCutMarks()
{
    for (int g = 0; g < m_groups->Count(); ++g)
        for (int i = 0; i < m_groups->Groups(g)->ItemCount(); ++i)
            m_groups->Groups(g)->Item(i)->SetCut(false);
}

void TCustomLqListview::MarkSelectedAsCut()
{
    // Clearing first means that afterwards only the items selected now carry the mark, and of
    // those only the visible ones.
    ClearCutMarks();
    for (TLqItem* item = m_groups->FirstVisibleItem(); item != nullptr;
         item = m_groups->NextVisibleItem(item))
        if (item->Selected())
            item->SetCut(true);
}

void TCustomLqListview::CopyToClipboard()
{
}

void TCustomLqListview::CutToClipboard()
{
    bool mark_as_cut = false;
    // Handled starts true, so the selection is marked only when the handler asks for marking and
    // leaves handled set.
    bool handled = true;
    DoClipboardCut(mark_as_cut, handled);
    if (mark_as_cut && handled)
        MarkSelectedAsCut();
}

void TCustomLqListview::PasteFromClipboard()
{
    bool handled = false;
    DoClipboardPaste(handled);
}

void TCustomLqListview::SaveToStream(TStream* S)
{
    // Stream layout: a 32-bit version, one byte for the view, then the groups, then the header.
    stream_io::WriteInt32(S, kStreamVersion);
    stream_io::WriteByte(S, static_cast<uint8_t>(m_view));
    m_groups->SaveToStream(S, kStreamVersion);
    m_header->SaveToStream(S, kStreamVersion);
}

void TCustomLqListview::LoadFromStream(TStream* S)
{
    UpdateLock lock(this);
    const int version = stream_io::ReadInt32(S);
    // A version of zero or less ends the load quietly after four bytes, leaving the lists
    // untouched.
    if (version <= 0)
        return;
    const uint8_t view = stream_io::ReadByte(S);
    // The view byte is checked before the cast; an out-of-range value throws before the groups or
    // header are read.
    if (view >= kLqListStyleCount)
        throw EReadError(QStringLiteral("Stream read error"));
    // The groups and columns read wait until both lists have been read whole.
    TLqStreamLoad load(this);
    m_groups->LoadFromStream(S, version);
    m_header->LoadFromStream(S, version);
    // The view is set only after both lists have been read, and before the load is committed.
    SetView(static_cast<TLqListStyle>(view));
    load.Commit();
    m_groups->Rebuild(true);
}

void TCustomLqListview::SaveToFile(const QString& file_name, uint16_t mode)
{
    TWideFileStream stream(file_name, mode);
    SaveToStream(&stream);
}

void TCustomLqListview::LoadFromFile(const QString& file_name, uint16_t mode)
{
    TWideFileStream stream(file_name, mode);
    LoadFromStream(&stream);
}

void TCustomLqListview::TakeFocus()
{
    // Focus is taken only when the control is not focused yet, can take focus, is not being
    // designed and has a window handle.
    if (!Focused() && CanFocus() && !ComponentState().Contains(csDesigning) && HandleAllocated())
        SetFocus();
}

HRESULT TCustomLqListview::ExecuteDragDrop(IDataObject* data_object, IDropSource* drop_source,
                                           TLqCommonDropEffects allowed, DWORD& effect)
{
    // Both stay alive for the whole loop, whatever its handlers release.
    const TInterfacePtr<IDataObject> data(data_object);
    const TInterfacePtr<IDropSource> source(drop_source);
    // The effect reads as none unless DoDragDrop writes another one.
    effect = DROPEFFECT_NONE;
    return DoDragDrop(data.get(), source.get(), DropEffectsToNative(allowed), &effect);
}

void TCustomLqListview::PaintSelectedItemsTo(TCanvas* canvas, const TRect& client_rect)
{
    if (canvas == nullptr)
        return;
    // A null canvas paints nothing; otherwise only selected items are drawn, without background,
    // header, grid lines or insert mark.
    DoPaintRect(canvas, client_rect, true);
}

}
