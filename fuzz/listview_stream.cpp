// The list-view control's saved state: the control's header, its groups with their
// items, and the columns, read from untrusted bytes. Malformed input must end in an
// exception of the framework, never a crash, a hang or a leak. What was read must lay
// its columns out, and what it saves must read again.

#include "framework/classes.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/model/columns.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using vistrel::listview::TLqColumn;
using vistrel::listview::TLqHeader;
using vistrel::listview::TLqListview;

// The header's display order after a layout: every column once, at its place.
void lay_out_columns(TLqHeader* header)
{
    // The stored height: measuring the font needs the program's window system.
    header->SetAutoSizeHeight(false);
    header->Rebuild(true);
    int placed = 0;
    for (TLqColumn* column = header->FirstColumnByPosition(); column != nullptr;
         column = header->NextColumnByPosition(column)) {
        if (column->Position() != placed++ || column->Width() < 0)
            std::abort();
    }
    if (placed != header->Columns()->Count())
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        vistrel::listview::InitializeListviewUnit();
        return true;
    }();
    (void)ready;
    fw::TMemoryStream stream;
    if (size > 0)
        stream.WriteBuffer(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
    fw::TOwned<TLqListview> control(new TLqListview(nullptr));
    try {
        control->LoadFromStream(&stream);
    } catch (const fw::Exception&) {
        return 0;
    }
    lay_out_columns(control->Header());
    fw::TMemoryStream saved;
    control->SaveToStream(&saved);
    saved.SetPosition(0);
    fw::TOwned<TLqListview> again(new TLqListview(nullptr));
    try {
        again->LoadFromStream(&saved);
    } catch (const fw::Exception&) {
        std::abort();
    }
    if (again->Header()->Columns()->Count() != control->Header()->Columns()->Count())
        std::abort();
    return 0;
}
