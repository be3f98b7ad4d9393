// The header: the band of column buttons across the top of the control. It owns the
// columns, lays them out from left to right in display order, paints the band and turns
// the mouse into column actions: resizing a column by its right border, clicking a
// column (which cycles its sort direction), pressing a column's check box or drop-down
// button, hot tracking, a double click that sizes a column to its contents and the
// header's context menu. It keeps the columns' widths in step with the control's width:
// spring columns share every change, and a fixed single column always spans the band.
//
// Header coordinates are window coordinates, moved right by the horizontal scroll offset
// while the header scrolls with the view (ScrollHeaderHorz).
#ifndef VISTREL_LISTVIEW_CONTROL_HEADER_H
#define VISTREL_LISTVIEW_CONTROL_HEADER_H

#include "framework/classes.h"
#include "framework/graphics.h"
#include "listview/accessibility/accessible_host.h"
#include "listview/input/input_host.h"
#include "listview/model/columns.h"
#include "listview/model/persistent.h"

#include <memory>

namespace fw {
class TCustomImageList;
}

namespace vistrel::listview {

class TLqCanvasStore;
class TLqHeaderDragManager;

// The header's mouse state, one bit each.
enum TLqHeaderState {
    ehsMouseCaptured,
    ehsResizing,
    ehsDragging,
    ehsDragPending,
    ehsClickPending,
    ehsCheckboxClickPending,
    ehsResizePending,
    ehsLButtonDown,
    ehsRButtonDown,
    ehsMButtonDown
};
using TLqHeaderStates = fw::TSet<TLqHeaderState>;

// The screen cursor shown over a column's right border while it may be dragged.
constexpr fw::TCursor kLqHeaderSplitCursor = 768;

class TLqHeader : public TLqOwnedPersistent,
                  public ILqDragHeader,
                  public ILqAccessibleHeader,
                  public ILqColumnHeader {
public:
    explicit TLqHeader(TCustomLqListview* owner);
    ~TLqHeader() override;

    // ---- Properties
    const fw::TInterfacePtr<fw::IUnknown>& Accessible() const override { return m_accessible; }
    void SetAccessible(fw::TInterfacePtr<fw::IUnknown> value) override
    {
        m_accessible = std::move(value);
    }
    fw::TObject* HeaderObject() override { return this; }
    TCustomLqListview* HeaderListview() const override { return OwnerListview(); }
    bool AutoSizeHeight() const { return m_auto_size_height; }
    void SetAutoSizeHeight(bool value);
    int AutoSizeHeightMargin() const { return m_auto_size_height_margin; }
    // Stores max(value, 0).
    void SetAutoSizeHeightMargin(int value);
    fw::TColor Color() const override { return m_color; }
    void SetColor(fw::TColor value);
    TLqColumns* Columns() const override { return m_columns.get(); }
    // The drag manager's Enabled.
    bool Draggable() const;
    void SetDraggable(bool value);
    TLqHeaderDragManager* DragManager() const { return m_drag_manager.get(); }
    // Reading it gives a control that has a window and no column one column of the
    // client width less one pixel.
    bool FixedSingleColumn();
    // With a window every column but the first is hidden while on (shown while off),
    // and the first (made when there is none) spans the client width less one pixel.
    void SetFixedSingleColumn(bool value);
    fw::TFont* Font() const { return m_font.get(); }
    void SetFont(fw::TFont* font);
    // With AutoSizeHeight the larger of the stored height and the font's text height
    // plus AutoSizeHeightMargin, else the stored height.
    int Height() const override;
    // Stores max(value, 0) and lays the groups out again.
    void SetHeight(int value);
    // Height while the view shows the header and it is visible, else 0: everything under
    // the band is placed by this.
    int RuntimeHeight() const;
    fw::TCustomImageList* Images() const override { return m_images; }
    void SetImages(fw::TCustomImageList* images);
    // Reading it makes the header visible while it is on.
    bool ShowInAllViews();
    void SetShowInAllViews(bool value);
    bool Sizeable() const { return m_sizeable; }
    void SetSizeable(bool value) { m_sizeable = value; }
    bool StreamColumns() const { return m_stream_columns; }
    void SetStreamColumns(bool value) { m_stream_columns = value; }
    bool Visible() const override { return m_visible; }
    void SetVisible(bool value);

    // The band in window coordinates: the client width by RuntimeHeight.
    fw::TRect DisplayRect() const override;
    void SetDisplayRect(const fw::TRect& rect) { m_display_rect = rect; }
    // The union of the columns' rectangles, widened to the client width (Rebuild).
    const fw::TRect& ViewRect() const override { return m_view_rect; }
    // The right edge of the last column in display order; 0 without columns.
    int ViewWidth() const;
    // The control holds the mouse for the header.
    bool MouseCaptured() const;
    TLqHeaderStates State() const { return m_state; }

    TLqColumn* DropDownHoverColumn() const { return m_drop_down_hover_column; }
    // The old column's button leaves every state, the new one's is hovered; both are
    // repainted at once.
    void SetDropDownHoverColumn(TLqColumn* column);
    TLqColumn* HotTrackedColumn() const override { return m_hot_tracked_column; }
    void SetHotTrackedColumn(TLqColumn* column);
    // The column under the last left-button press.
    TLqColumn* PressColumn() const { return m_press_column; }
    // The column whose right border is dragged or under the mouse.
    TLqColumn* ResizeColumn() const { return m_resize_column; }
    // The columns in Position order, as the last Rebuild left them.
    TColumnPos* Positions() const { return m_positions.get(); }
    TLqHeader* AsHeader() override { return this; }
    void ClearPositions() override { m_positions->Clear(); }

    // ---- Navigation (nullptr where there is no such column)
    TLqColumn* FirstColumn() const;
    TLqColumn* LastColumn() const;
    TLqColumn* NextColumn(TLqColumn* column) const;
    TLqColumn* PrevColumn(TLqColumn* column) const;
    TLqColumn* FirstVisibleColumn() const;
    TLqColumn* LastVisibleColumn() const;
    TLqColumn* NextVisibleColumn(TLqColumn* column) const;
    TLqColumn* PrevVisibleColumn(TLqColumn* column) const;
    TLqColumn* FirstColumnByPosition() const;
    TLqColumn* LastColumnByPosition() const;
    TLqColumn* NextColumnByPosition(TLqColumn* column) const;
    TLqColumn* PrevColumnByPosition(TLqColumn* column) const;
    TLqColumn* ColumnByPosition(int position) const;
    // The columns met by a rectangle of the view (only its columns count: its top is
    // taken as 0), in display order: the first visible one, then each next visible one
    // of width above 0, ending at the first that does not meet it.
    TLqColumn* FirstColumnInRect(const fw::TRect& viewport_rect) const;
    TLqColumn* NextColumnInRect(TLqColumn* column, const fw::TRect& viewport_rect) const;

    // ---- Hit zones (header coordinates)
    // A visible column whose right border lies within 4 pixels of the point (the later
    // one in display order where two zones overlap); only while Sizeable.
    bool ResizeColumnAt(fw::TPoint point, TLqColumn*& column) const;
    // The first column in display order under the point, its rectangle widened by 5
    // pixels to the right; also true, without a column, while one is hot.
    bool HotTrackColumnAt(fw::TPoint point, TLqColumn*& column) const;
    // The last column in display order under the point; the answer is its Clickable.
    bool ClickableColumnAt(fw::TPoint point, TLqColumn*& column) const;
    bool CheckBoxHitAt(fw::TPoint point, TLqColumn*& column) const;
    bool DropDownHitAt(fw::TPoint point, TLqColumn*& column) const;

    // ---- Mouse
    void CaptureMouse();
    void ReleaseMouse();
    // Every state but a pending check-box click goes, and the mouse is released.
    void ResetMouseState() override;
    // A click on the column: with AutoToggleSortGlyph it becomes the focused column and
    // steps its sort direction, the former focused column losing its own.
    void ClickColumn(TLqColumn* column);
    // Hands every change of the band's width out to the visible spring columns, each
    // keeping the fraction of a pixel it is still owed.
    void SpringColumns();
    void UpdateHotTrack(const fw::TMessage& message, bool force_clear);
    // The column and the parts of its cell under a window point.
    TLqHitInfoColumn HitInfoAt(fw::TPoint window_point) const;

    // ---- Messages the control routes here
    void HandleMessage(fw::TMessage& message);
    void WMSize(fw::TMessage& message);
    // Result 1 when a menu popped up; 0 leaves the message to the default handling.
    void WMContextMenu(fw::TMessage& message);
    void WMMouseMove(fw::TMessage& message);
    void WMLButtonDown(fw::TMessage& message);
    void WMLButtonUp(fw::TMessage& message);
    void WMLButtonDblClk(fw::TMessage& message);
    void WMRButtonDown(fw::TMessage& message);
    void WMRButtonUp(fw::TMessage& message);

    // ---- Layout and painting
    // The whole control, unless its update lock is held.
    void Invalidate(bool immediate_update) override;
    virtual void InvalidateColumn(TLqColumn* column, bool immediate_update);
    // The band's background, then every column under the rectangle.
    void PaintTo(fw::TCanvas* canvas, const fw::TRect& rect) override;
    // Orders the columns by Position (closing gaps and ties), lists the visible ones and
    // lays them out from left to right. Unless forced, nothing while the control is
    // locked, loading or without a window.
    void Rebuild(bool force) override;
    // The farthest right edge a column is laid out to. Widths come from saved state and
    // callers and may add up past int: the edges are summed in 64 bits and held here, a
    // column beyond lying flat at the end. Half the coordinate range, so that the views
    // may add a scroll offset, margins, indents or a hit zone's slack to any column edge.
    static constexpr int kMaxExtent = 1 << 30;
    void LoadFromStream(fw::TStream* S, int version) override;
    void SaveToStream(fw::TStream* S, int version) override;

    // A column being destroyed: every reference the header keeps to it goes, without
    // repainting.
    void ForgetColumn(TLqColumn* column) override;

private:
    TCustomLqListview* owner() const { return OwnerListview(); }
    bool has_window() const;
    int client_width() const;
    // A window point in header coordinates.
    fw::TPoint header_point(fw::TPoint window_point) const;
    // The client rectangle in header coordinates.
    fw::TRect header_client_rect() const;
    int measured_text_height() const;
    void rebuild_groups(bool force);
    // The left-button press on a column cell that may be clicked.
    void press_column(const fw::TMessage& message, fw::TPoint point);
    void mouse_move_idle(fw::TPoint point, const fw::TMessage& message, bool& keep_hover,
                         TLqCollectionItem*& hover_object);
    // The pressed column's drag: runs the platform's drag loop to its end.
    void begin_column_drag(fw::TPoint point, TLqCommonKeyStates keys);

    fw::TInterfacePtr<fw::IUnknown> m_accessible;
    bool m_auto_size_height = true;
    int m_auto_size_height_margin = 8;
    std::unique_ptr<TLqCanvasStore> m_canvas_store;
    fw::TColor m_color = fw::clBtnFace;
    std::unique_ptr<TLqColumns> m_columns;
    fw::TRect m_display_rect;
    std::unique_ptr<TLqHeaderDragManager> m_drag_manager;
    TLqColumn* m_drop_down_hover_column = nullptr;
    bool m_fixed_single_column = false;
    std::unique_ptr<fw::TFont> m_font;
    int m_height = 21;
    TLqColumn* m_hot_tracked_column = nullptr;
    fw::TCustomImageList* m_images = nullptr;
    int m_last_width = -1;
    std::unique_ptr<TColumnPos> m_positions;
    TLqColumn* m_press_column = nullptr;
    TLqColumn* m_resize_column = nullptr;
    bool m_show_in_all_views = false;
    bool m_sizeable = true;
    TLqHeaderStates m_state;
    bool m_stream_columns = true;
    fw::TRect m_view_rect;
    bool m_visible = false;

    // The font's text height, measured once per font (name, height, style).
    struct MeasuredFont {
        QString name;
        int height = 0;
        fw::TFontStyles style;
        int text_height = -1;
    };
    mutable MeasuredFont m_measured;
};

}

#endif
