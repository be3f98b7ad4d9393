// Columns: one cell of the header band and one caption line of every item in the report
// view (item caption N belongs to the column whose Index is N). The header lays the
// columns out from left to right in Position order; a column's sort direction steers
// sorting, its width and place the report and grid views' cells.
// The members that ask the column's view and paint information call painting through
// presentation.h (model/presentation.cpp).
#ifndef VISTREL_LISTVIEW_MODEL_COLUMNS_H
#define VISTREL_LISTVIEW_MODEL_COLUMNS_H

#include "framework/classes.h"
#include "framework/controls.h"
#include "listview/model/column_header.h"
#include "listview/model/data_sources.h"
#include "listview/model/events.h"
#include "listview/model/persistent.h"
#include "listview/model/typed_collection.h"

#include <memory>

namespace vistrel::listview {

class TLqDynamicDataHelper;
class TLqHeader;
class TLqColumns;

enum TLqSortDirection : uint8_t {
    esdNone,
    esdAscending,
    esdDescending
};

enum TLqHeaderButtonStyle : uint8_t {
    ehbsThick,
    ehbsFlat,
    ehbsPlate,
    ehbsThemed
};

// Whether a column paints itself in the header band or in a footer (mirrored).
enum TLqHeaderType {
    ehtHeader,
    ehtFooter
};

// The parts of a column's cell that a point lies in.
enum TLqColumnHitTestInfo {
    ectOnText,
    ectOnIcon,
    ectOnCheckbox,
    ectOnLabel
};
using TLqColumnHitTestInfoSet = fw::TSet<TLqColumnHitTestInfo>;

// What the header's context menu reports of the point it opened at.
struct TLqHitInfoColumn {
    TLqColumn* Column = nullptr;
    TLqColumnHitTestInfoSet HitInfo;
};

enum TLqColumnDropDownButtonState {
    cdbsHovering,
    cdbsDown,
    cdbsClickPending
};
using TLqColumnDropDownButtonStates = fw::TSet<TLqColumnDropDownButtonState>;

// The optional drop-down button at the right end of a column's cell.
class TLqColumnDropDownButton : public fw::TPersistent {
public:
    explicit TLqColumnDropDownButton(TLqColumn* owner) : m_owner(owner) {}

    TLqColumn* Owner() const { return m_owner; }
    bool AlwaysShow() const { return m_always_show; }
    void SetAlwaysShow(bool value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    fw::TPopupMenu* Menu() const { return m_menu; }
    void SetMenu(fw::TPopupMenu* menu) { m_menu = menu; }
    TLqColumnDropDownButtonStates State() const { return m_state; }
    void SetState(TLqColumnDropDownButtonStates value) { m_state = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);

private:
    bool m_always_show = false;
    bool m_enabled = true;
    fw::TPopupMenu* m_menu = nullptr;
    TLqColumn* m_owner;
    TLqColumnDropDownButtonStates m_state;
    bool m_visible = false;
};

class TLqColumn : public TLqCollectionItem {
public:
    explicit TLqColumn(TLqCollection* collection);
    // An edit of the column's captions ends while the column is whole, and a Tab move
    // to it is forgotten.
    void BeforeDestruction() override;
    // Drops every reference the control keeps to the column (the selection's focused
    // column, the header's hot, pressed, resized and drop-down columns, the check
    // manager's pending object and the header's display order), then frees its parts.
    // The concrete class has raised Freeing before.
    ~TLqColumn() override;

    TLqColumns* OwnerColumns() const;
    TLqHeader* OwnerHeader() const;

    fw::TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(fw::TAlignment value);
    bool AutoSizeOnDblClk() const { return m_auto_size_on_dbl_clk; }
    void SetAutoSizeOnDblClk(bool value) { m_auto_size_on_dbl_clk = value; }
    bool AutoSortOnClick() const { return m_auto_sort_on_click; }
    void SetAutoSortOnClick(bool value) { m_auto_sort_on_click = value; }
    bool AutoSpring() const { return m_auto_spring; }
    void SetAutoSpring(bool value) { m_auto_spring = value; }
    bool AutoToggleSortGlyph() const { return m_auto_toggle_sort_glyph; }
    void SetAutoToggleSortGlyph(bool value) { m_auto_toggle_sort_glyph = value; }
    // The colour of the column's band in the report and grid views; clNone: none.
    fw::TColor BkGndColor() const { return m_bk_gnd_color; }
    void SetBkGndColor(fw::TColor value);
    bool Clickable() const { return m_clickable; }
    void SetClickable(bool value) { m_clickable = value; }
    bool Clicking() const { return Has(esosClicking); }
    void SetClicking(bool value);
    // A dragged column hovers over this one: the cell shows where it would go.
    bool DropTarget() const { return Has(esosDropTarget); }
    void SetDropTarget(bool value) { set_plain(esosDropTarget, value); }
    // The face colour: the paint information's (shared by every column without its own,
    // so that setting it colours all of them).
    fw::TColor Color() const;
    void SetColor(fw::TColor value);
    TLqColumnDropDownButton* DropDownButton() const { return m_drop_down_button.get(); }
    // The place in display order, 0 = leftmost.
    int Position() const { return m_position; }
    // Moves the column to a place in display order (clamped), shifting the columns
    // between; the header is rebuilt.
    void SetPosition(int value);
    // Only the field: the header's rebuild renumbers the places.
    void set_position_raw(int value) { m_position = value; }
    TLqSortDirection SortDirection() const { return m_sort_direction; }
    // Repaints the header; a direction other than none makes the column the focused one
    // and, with the sort manager's AutoSort and the column's AutoSortOnClick, sorts.
    void SetSortDirection(TLqSortDirection value);
    // The fraction of a pixel that spring distribution still owes the column.
    float SpringRest() const { return m_spring_rest; }
    void SetSpringRest(float value) { m_spring_rest = value; }
    TLqHeaderButtonStyle Style() const { return m_style; }
    void SetStyle(TLqHeaderButtonStyle value) { m_style = value; }
    int Width() const { return m_width; }
    // Stores max(value, 0), rebuilds the header and the report view's extent.
    void SetWidth(int value);
    // Only the field (a fixed single column spans the band without events).
    void set_width_raw(int value) { m_width = value < 0 ? 0 : value; }

    TLqPaintInfoColumn* PaintInfo() const;
    TLqViewColumn* View();
    TLqViewColumnClass ViewClass();
    virtual TLqViewColumnClass GetDefaultViewClass();

    // The parts of the cell under a point of the header band.
    bool HitTestAt(fw::TPoint viewport_point, TLqColumnHitTestInfoSet& hit_info);
    // True while the column is hot under the mouse and no drag runs.
    bool PaintMouseHovering() const;
    void Paint(fw::TCanvas* canvas, TLqHeaderType header_type);
    // The width of the widest cell of the column (caption in the cell's font, images,
    // check box); 0 without items. Nothing without a window to measure on.
    virtual void AutoSizeToFit();

    // The header band, unless the control is locked or has no window.
    void Invalidate(bool immediate_update) override;
    // Scrolls a visible column into the view horizontally.
    void MakeVisible(TLqMakeVisiblePos position) override;

    bool CanChangeCheck(bool value) override;
    bool CanChangeEnable(bool value) override;
    bool CanChangeFocus(bool value) override;
    bool CanChangeSelection(bool value) override;
    bool CanChangeVisibility(bool value) override;
    TLqPaintInfoBasic* GetDefaultPaintInfo() const override;
    fw::TCustomImageList* GetDefaultImageList(TLqImageSize size) const override;
    void Freeing() override;
    void GainingCheck() override;
    void GainingEnable() override;
    void GainingFocus() override;
    void GainingGhosted() override;
    void GainingHilight() override {}
    void GainingHotTracking(fw::TPoint) override {}
    void GainingSelection() override;
    void GainingVisibility() override;
    void LosingGhosted() override;
    void LosingHotTracking() override {}
    void Initialize() override;
    void LosingCheck() override;
    void LosingEnable() override;
    void LosingFocus() override;
    void LosingHilight() override {}
    void LosingSelection() override;
    void LosingVisibility() override;
    bool EditAreaHitPt(fw::TPoint viewport_point) override;
    bool SelectionHit(const fw::TRect& rect, TLqSelectHitType type) override;
    bool SelectionHitPt(fw::TPoint viewport_point, TLqSelectHitType type) override;
    void ThumbnailDraw(fw::TCanvas*, const fw::TRect&, TLqAlphaBlender*, bool&) override {}
    // The events' hooks of a column (the stored and interfaced classes answer otherwise).
    fw::TCustomImageList* GetImageList(int column, TLqImageSize size) override;
    void ImageDraw(int column, fw::TCanvas* canvas, const TLqRectArrayObject& rects,
                   TLqAlphaBlender* blender) override;
    void ImageDrawGetSize(int column, int& width, int& height) override;
    void ImageDrawIsCustom(int column, bool& is_custom) override;
    // The record of the collection item, then the column's fields (AutoSortOnClick from
    // version 2, the background colour and the drop-down button from version 6), then
    // OnColumnLoadFromStream. A record cut short or an unknown alignment, sort direction
    // or style raises EReadError; a negative place reads as 0, a negative width as 0.
    void LoadFromStream(fw::TStream* S, int& version) override;
    void SaveToStream(fw::TStream* S, int version) override;

private:
    // The header as the columns ask it (nullptr without one).
    ILqColumnHeader* header_band() const;

    fw::TAlignment m_alignment = fw::taLeftJustify;
    bool m_auto_size_on_dbl_clk = true;
    bool m_auto_sort_on_click = true;
    bool m_auto_spring = false;
    bool m_auto_toggle_sort_glyph = true;
    fw::TColor m_bk_gnd_color = fw::clNone;
    bool m_clickable = true;
    std::unique_ptr<TLqColumnDropDownButton> m_drop_down_button;
    int m_position = 0;
    TLqSortDirection m_sort_direction = esdNone;
    float m_spring_rest = 0.0f;
    TLqHeaderButtonStyle m_style = ehbsThick;
    TLqViewPtr<TLqViewColumn> m_view;
    int m_width = 50;
};

// Keeps its captions, details and image indexes itself; its detail count is the
// column paint information's CaptionLines.
class TLqColumnStored : public TLqStoredData<TLqColumn, TLqDynamicDataHelper> {
public:
    explicit TLqColumnStored(TLqCollection* collection);
    ~TLqColumnStored() override;

    int DetailCount() const override;
    void SetDetailCount(int value) override;
};

// Asks the control's events at every access.
class TLqColumnVirtual : public TLqColumn {
public:
    explicit TLqColumnVirtual(TLqCollection* collection);
    ~TLqColumnVirtual() override;

    QString GetCaptions(int line) const override;
    void SetCaptions(int line, const QString& value) override;
    fw::TCustomImageList* GetImageList(int column, TLqImageSize size) override;
    int DetailCount() const override;
    void SetDetailCount(int value) override;
    int GetDetails(int line) const override;
    void SetDetails(int line, int value) override;

protected:
    int image_index(int line, TLqImageKind kind) const override;
    void set_image_index(int line, TLqImageKind kind, int value) override;
};

// Asks its data object's interfaces at every access.
class TLqColumnInterfaced : public TLqInterfacedData<TLqColumn> {
public:
    explicit TLqColumnInterfaced(TLqCollection* collection);
    ~TLqColumnInterfaced() override;

    // A column repaints after every write, whether the data object took it or not.
    void SetCaptions(int line, const QString& value) override;
    int DetailCount() const override;
    void SetDetailCount(int value) override;
    void SetDetails(int line, int value) override;

protected:
    void set_image_index(int line, TLqImageKind kind, int value) override;
};

// The header's columns. Add* give the new column the header's colour, Insert* do not; a
// new column's place is the count of columns before it, so it shows last until placed.
class TLqColumns : public TLqTypedCollection<TLqColumn, TLqColumnStored, TLqColumnVirtual,
                                             TLqColumnInterfaced, TLqItemKind::Column> {
public:
    TLqColumns(TCustomLqListview* owner, ILqColumnHeader* header);
    ~TLqColumns() override;

    TLqHeader* OwnerHeader() const { return m_header != nullptr ? m_header->AsHeader() : nullptr; }
    // The header as the columns ask it.
    ILqColumnHeader* HeaderBand() const { return m_header; }
    TLqColumn* Columns(int index) const { return Items(index); }

    TLqColumn* Add(fw::TObject* data);
    TLqColumn* AddCustom(TLqCollectionItemClass custom_class, fw::TObject* data);
    TLqColumn* AddInterfaced(const fw::TInterfacePtr<fw::IUnknown>& data_inf, fw::TObject* data);
    TLqColumn* AddVirtual(fw::TObject* data);
    // The first column in Index order whose rectangle holds the point (a hidden column
    // has an empty one and is never found).
    TLqColumn* ColumnByPoint(fw::TPoint viewport_point) const;
    // The collection's Clear, then the header's display order and the visible list.
    void Clear(bool free_items = true) override;
    // Rebuilds the header; raises OnColumnStructureChange or leaves it pending while the
    // control's update lock is held.
    void DoStructureChange() override;

private:
    TLqColumn* with_header_color(TLqColumn* column);

    ILqColumnHeader* m_header;
};

// The header's columns in Position order, filled only by the header's rebuild.
class TColumnPos : public fw::TList {
public:
    TLqColumn* Columns(int index) const { return static_cast<TLqColumn*>(Items(index)); }
};

}

#endif
