/*
 * Holds the per-style table that view_styles.h describes, with one constexpr row per TLqListStyle,
 * and the two lookups over it. A row is found by using the style's numeric value as an index. The
 * compile-time check below ties that value to the table's order, so each lookup is a bounds test
 * and an array access.
 */
#include "listview/layout/view_styles.h"

#include "listview/layout/cell_sizes.h"

#include <array>

namespace vistrel::listview {

namespace {

// Gives each row a plain function pointer that builds that row's cell-size class for an owner.
// This keeps the table constexpr while it names different classes.
template <typename T>
std::unique_ptr<TLqCellSize> make(TCustomLqListview* owner)
{
    return std::make_unique<T>(owner);
}

// In TLqListStyle order.
constexpr std::array<LqViewStyleRow, kLqListStyleCount> kRows{{
    {.style = elsIcon,
     .make_cell_size = &make<TLqCellSizeIcon>,
     .layout = eglVert,
     .grid = &TLqGridIconGroup::Class,
     .image_size = eisLarge,
     .drop_marker = dmdVert,
     .overlapped_focus = true,
     .shrinks_full_cell = true,
     .extra_large_images = false},
    {.style = elsSmallIcon,
     .make_cell_size = &make<TLqCellSizeSmallIcon>,
     .layout = eglVert,
     .grid = &TLqGridSmallIconGroup::Class,
     .image_size = eisSmall,
     .drop_marker = dmdHorz,
     .overlapped_focus = false,
     .shrinks_full_cell = false,
     .extra_large_images = false},
    {.style = elsList,
     .make_cell_size = &make<TLqCellSizeList>,
     .layout = eglHorz,
     .grid = &TLqGridListGroup::Class,
     .image_size = eisSmall,
     .drop_marker = dmdHorz,
     .overlapped_focus = false,
     .shrinks_full_cell = false,
     .extra_large_images = false},
    {.style = elsReport,
     .make_cell_size = &make<TLqCellSizeReport>,
     .layout = eglGrid,
     .grid = &TLqGridReportGroup::Class,
     .image_size = eisSmall,
     .drop_marker = dmdHorz,
     .overlapped_focus = false,
     .shrinks_full_cell = false,
     .extra_large_images = false},
    {.style = elsThumbnail,
     .make_cell_size = &make<TLqCellSizeThumbnail>,
     .layout = eglVert,
     .grid = &TLqGridThumbnailGroup::Class,
     .image_size = eisExtraLarge,
     .drop_marker = dmdVert,
     .overlapped_focus = true,
     .shrinks_full_cell = true,
     .extra_large_images = true},
    {.style = elsTile,
     .make_cell_size = &make<TLqCellSizeTile>,
     .layout = eglVert,
     .grid = &TLqGridTileGroup::Class,
     .image_size = eisExtraLarge,
     .drop_marker = dmdVert,
     .overlapped_focus = false,
     .shrinks_full_cell = true,
     .extra_large_images = true},
    {.style = elsFilmStrip,
     .make_cell_size = &make<TLqCellSizeFilmStrip>,
     .layout = eglHorz,
     .grid = &TLqGridFilmStripGroup::Class,
     .image_size = eisExtraLarge,
     .drop_marker = dmdVert,
     .overlapped_focus = true,
     .shrinks_full_cell = true,
     .extra_large_images = true},
    {.style = elsGrid,
     .make_cell_size = &make<TLqCellGrid>,
     .layout = eglGrid,
     .grid = &TLqGridGridGroup::Class,
     .image_size = eisSmall,
     .drop_marker = dmdHorz,
     .overlapped_focus = false,
     .shrinks_full_cell = false,
     .extra_large_images = false},
}};

// Checked at compile time: row i must carry the style whose value is i, because LqViewStyleOf
// indexes by value. A row out of order, or a row left default-initialised, fails the build here.
constexpr bool rows_in_style_order()
{
    for (size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i].style != static_cast<TLqListStyle>(i))
            return false;
    return true;
}
static_assert(rows_in_style_order());

}

const LqViewStyleRow* LqViewStyleOf(TLqListStyle style)
{
    // A style value of kLqListStyleCount or more yields nullptr instead of reading past the array.
    // A negative value turns into a huge size_t and is caught by the same test.
    const auto index = static_cast<size_t>(style);
    return index < kRows.size() ? &kRows[index] : nullptr;
}

TLqGridGroupClass LqDefaultGridClass(TLqListStyle style)
{
    const LqViewStyleRow* row = LqViewStyleOf(style);
    // An unknown style falls back to the icon view's grid group class, so callers get a class
    // rather than nullptr.
    return row != nullptr ? row->grid : &TLqGridIconGroup::Class;
}

}
