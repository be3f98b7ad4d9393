#include "forms/main_window.h"

#include "forms/artwork.h"
#include "forms/drawing_view.h"
#include "units/canvas_state.h"
#include "units/load_status.h"
#include "units/shell_utils.h"
#include "units/string_utils.h"
#include "units/units_display_manager.h"
#include "units/vector_catalogue.h"
#include "units/vector_object.h"

#include "listview/control/header.h"
#include "listview/input/in_place_editing.h"
#include "listview/layout/cell_sizes.h"
#include "listview/layout/scrollbars.h"
#include "listview/painting/paint_info.h"

#include "framework/inifiles.h"
#include "framework/shellctrls.h"
#include "framework/stdctrls.h"
#include "framework/sysutils.h"
#include "platform/heap_idle.h"
#include "platform/user_paint.h"

#include <QtCore/QStringList>

#include <algorithm>

using namespace fw;

namespace vistrel {

namespace {

constexpr TColor kBandColour = 0xD7C1B5;
constexpr TColor kSplitterColour = 0x71B8FF;
// Reading nothing for this long, the viewer gives back the memory kept for the next
// drawing; a user going through a folder reads a drawing every few seconds.
constexpr DWORD kIdleMemoryMilliseconds = 20000;
constexpr UINT kIdleMemoryCheckMilliseconds = 5000;

const QString kDisplaySection = QStringLiteral("Display Management");
const QString kDirsSection = QStringLiteral("Dirs");
const QString kVectorsSection = QStringLiteral("Vectors");

// The screen shows the hourglass while the guard lives.
class HourGlass {
public:
    HourGlass() { set(crHourGlass); }
    ~HourGlass() { set(crDefault); }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;

private:
    static void set(TCursor cursor)
    {
        if (Screen != nullptr)
            Screen->SetCursor(cursor);
    }
};

// A picture from the PNG bytes built into the program.
void load_picture(TImage* image, std::span<const unsigned char> png)
{
    TMemoryStream stream;
    stream.Write(png.data(), static_cast<int32_t>(png.size()));
    stream.Seek(0, soBeginning);
    TPngImage picture;
    picture.LoadFromStream(&stream);
    image->Picture()->SetGraphic(&picture);
}

// The caption of a catalogue entry's item: the part and its revision in parentheses, or
// the part alone (for files other than part files, the file's whole name).
QString item_caption(const catalogue::TVectorFile& entry)
{
    if (entry.Revision.isEmpty())
        return entry.Component;
    return entry.Component + QLatin1Char('(') + entry.Revision + QLatin1Char(')');
}

// Thumbnail notes: dark red on white, or white on dark red in a band.
constexpr TColor kNoteColour = 0x000080;
// A note's type shrinks, down to this height in pixels, until no word of it is cut.
constexpr int kSmallestNotePixels = 7;

// Takes the largest type, from the canvas's own down to kSmallestNotePixels, in which
// every word of the note fits the width and its lines the height, a pixel to spare at
// each side, so that no line ends where the text is clipped. Past the smallest, the
// drawing's ellipsis marks a cut.
void fit_note(TCanvas* canvas, const QString& text, int width, int height)
{
    const int room = width - 2;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (int pixels = std::abs(canvas->Font()->Height()); pixels > kSmallestNotePixels; --pixels) {
        const bool words_fit = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return canvas->TextWidth(word) <= room;
        });
        RECT measured{0, 0, width, 0};
        DrawTextW(canvas->Handle(), reinterpret_cast<LPCWSTR>(text.utf16()),
                  static_cast<int>(text.size()), &measured,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        if (words_fit && measured.right - measured.left <= room &&
            measured.bottom - measured.top <= height)
            return;
        canvas->Font()->SetHeight(-(pixels - 1));
    }
}

// Says in the thumbnail's place why the file's drawing is missing, or, for a damaged
// file, in a band at the bottom of what could be read.
void draw_thumbnail_note(TCanvas* canvas, const TRect& thumb, const TLoadStatus& status)
{
    const CanvasStateSaver saved(canvas);
    const QString text = LoadMessageShort(status);
    const auto draw = [&](RECT& rect, UINT format) {
        return DrawTextW(canvas->Handle(), reinterpret_cast<LPCWSTR>(text.utf16()),
                         static_cast<int>(text.size()), &rect,
                         format | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    };
    canvas->Brush()->SetStyle(bsSolid);
    RECT rect{thumb.Left + 2, thumb.Top, thumb.Right - 2, thumb.Bottom};
    fit_note(canvas, text, rect.right - rect.left, thumb.Height());
    if (status.Fault == TLoadFault::Damaged) {
        RECT measured = rect;
        draw(measured, DT_CALCRECT);
        const int top = std::max(thumb.Top, thumb.Bottom - (measured.bottom - measured.top) - 2);
        canvas->Brush()->SetColor(kNoteColour);
        canvas->FillRect(Rect(thumb.Left, top, thumb.Right, thumb.Bottom));
        canvas->Font()->SetColor(clWhite);
        rect.top = top + 1;
        draw(rect, 0);
        return;
    }
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(thumb);
    canvas->Font()->SetColor(kNoteColour);
    RECT measured = rect;
    const int height = draw(measured, DT_CALCRECT);
    rect.top = thumb.Top + std::max(0, (thumb.Height() - height) / 2);
    draw(rect, 0);
}

}

QString MakerWebAddress()
{
    return QStringLiteral("https://www.tarvek.example/");
}

TfrmMain::TfrmMain(TComponent* owner) : TForm(owner)
{
    SetColor(kBandColour);
    Constraints()->SetMinWidth(850);
    Constraints()->SetMinHeight(650);
    Font()->SetName(QStringLiteral("Calibri"));
    Font()->SetHeight(-13);
    SetClientWidth(1060);
    SetClientHeight(633);

    Panel1 = make_panel(this, alTop, 0, 42);
    Panel1->SetColor(kBandColour);
    Panel20 = make_panel(Panel1, alLeft, 226, 0);
    Panel20->SetParentColor(true);
    Label4 = new TLabel(this);
    Label4->SetParent(Panel20);
    Label4->SetAlign(alClient);
    Label4->SetAlignWithMargins(true);
    Label4->SetLayout(tlCenter);
    Label4->SetWordWrap(true);
    Label4->Font()->SetName(QStringLiteral("Calibri"));
    Label4->Font()->SetHeight(-13);
    Panel21 = make_panel(Panel1, alClient, 0, 0);
    Panel21->SetParentColor(true);
    Image1 = new TImage(this);
    Image1->SetParent(Panel21);
    Image1->SetAlign(alClient);
    Image1->SetCenter(true);
    Image1->SetCursor(crHandPoint);
    Image1->OnClick = [this](TObject* sender) { Image1Click(sender); };
    load_picture(Image1, artwork::BannerPng());
    Panel19 = make_panel(Panel1, alRight, 207, 0);
    Panel19->SetParentColor(true);
    Logo = new TImage(this);
    Logo->SetParent(Panel19);
    Logo->SetAutoSize(true);
    Logo->SetAlign(alRight);
    Logo->SetCenter(true);
    load_picture(Logo, artwork::LogoPng());

    Files_Pullout = make_panel(this, alLeft, 310, 0);
    Files_Pullout->Constraints()->SetMinWidth(250);
    Files_Pullout->Constraints()->SetMaxWidth(400);
    Files_Pullout->SetColor(clWhite);
    Files_Pullout->SetTag(9999);
    vectors_ShellTree = new TShellTreeView(this);
    vectors_ShellTree->SetObjectTypes({otFolders});
    vectors_ShellTree->SetRoot(QStringLiteral("rfDesktop"));
    vectors_ShellTree->SetUseShellImages(true);
    vectors_ShellTree->SetAutoRefresh(false);
    vectors_ShellTree->SetBorderStyle(bsNone);
    vectors_ShellTree->SetHideSelection(false);
    vectors_ShellTree->SetRightClickSelect(true);
    vectors_ShellTree->SetShowRoot(false);
    vectors_ShellTree->SetIndent(19);
    vectors_ShellTree->SetParent(Files_Pullout);
    vectors_ShellTree->SetAlign(alClient);
    vectors_ShellTree->SetAlignWithMargins(true);
    vectors_ShellTree->OnChange = [this](TObject* sender, TTreeNode* node) {
        vectors_ShellTreeChange(sender, node);
    };

    Splitter1 = new TSplitter(this);
    Splitter1->SetParent(this);
    Splitter1->SetMinSize(150);
    Splitter1->SetColor(kSplitterColour);
    Splitter1->OnMoved = [this](TObject* sender) { Splitter1Moved(sender); };

    Panel2 = make_panel(this, alClient, 0, 0);
    Panel2->Constraints()->SetMinWidth(400);
    lvVectorThumbs = new lv::TLqListview(this);
    lvVectorThumbs->SetParent(Panel2);
    lvVectorThumbs->SetHeight(150);
    lvVectorThumbs->SetAlign(alBottom);
    lvVectorThumbs->SetView(lv::elsFilmStrip);
    lv::TLqCellSizes* cells = lvVectorThumbs->CellSizes();
    cells->FilmStrip()->SetSize(80, 108);
    cells->Icon()->SetSize(78, 78);
    cells->SmallIcon()->SetSize(209, 18);
    cells->Grid()->SetSize(78, 18);
    cells->Thumbnail()->SetSize(130, 149);
    cells->Tile()->SetSize(227, 61);
    cells->List()->SetSize(209, 18);
    cells->Report()->SetSize(78, 18);
    lvVectorThumbs->Selection()->SetMultiSelect(true);
    lvVectorThumbs->Selection()->SetAlphaBlend(true);
    lvVectorThumbs->Selection()->SetAlphaBlendSelRect(true);
    lvVectorThumbs->Scrollbars()->SetVertEnabled(false);
    lvVectorThumbs->SetWheelMouseDefaultScroll(lv::edwsHorz);
    lvVectorThumbs->SetShowThemedBorder(false);
    lvVectorThumbs->SetBorderStyle(bsNone);
    lvVectorThumbs->SetBevelInner(bvNone);
    lvVectorThumbs->SetBevelOuter(bvNone);
    for (TFont* font : {lvVectorThumbs->Font(), lvVectorThumbs->GroupFont(),
                        lvVectorThumbs->Header()->Font(), lvVectorThumbs->EditManager()->Font()}) {
        font->SetName(QStringLiteral("MS Shell Dlg 2"));
        font->SetHeight(-11);
    }
    lvVectorThumbs->GetPaintInfoGroup()->MarginBottom()->SetCaptionIndent(4);
    lvVectorThumbs->SetParentColor(true);
    lvVectorThumbs->OnItemSelectionChanged = [this](TObject* sender, lv::TLqItem* item) {
        lvVectorThumbsItemSelectionChanged(sender, item);
    };
    lvVectorThumbs->OnItemThumbnailDraw = [this](TObject* sender, lv::TLqItem* item,
                                                 TCanvas* canvas, const TRect& rect,
                                                 lv::TLqAlphaBlender* blender, bool& do_default) {
        lvVectorThumbsItemThumbnailDraw(sender, item, canvas, rect, blender, do_default);
    };
    VectorPanel = make_panel(Panel2, alClient, 0, 0);
    VectorPanel->SetColor(clBlack);

    // Reads on this thread keep the large blocks of a freed drawing for the next one
    // (the platform heap); a viewer left open should not hold them for good. Only this
    // thread can give back its own blocks, so the check runs on its message loop.
    MemoryTimer = new TTimer(this);
    MemoryTimer->SetInterval(kIdleMemoryCheckMilliseconds);
    MemoryTimer->OnTimer = [](TObject*) {
        platform_heap_release_idle_thread_cache(kIdleMemoryMilliseconds);
    };

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
}

TfrmMain::~TfrmMain() = default;

TPanel* TfrmMain::make_panel(TWinControl* parent, TAlign align, int width, int height)
{
    auto* panel = new TPanel(this);
    panel->SetBevelOuter(bvNone);
    panel->SetParent(parent);
    if (width > 0)
        panel->SetWidth(width);
    if (height > 0)
        panel->SetHeight(height);
    panel->SetAlign(align);
    return panel;
}

QString TfrmMain::SettingsFileName()
{
    return GetAppDataFolder(QString::fromLatin1(kSettingsSubFolder)) +
           ChangeFileExt(ExtractFileName(Application->ExeName()), QStringLiteral(".ini"));
}

// ---- Start and end ------------------------------------------------------------------------

void TfrmMain::FormCreate(TObject*)
{
    QString version;
    GetExeVersionString(version);
    SetCaption(QStringLiteral("TARVEK CAD Viewer - Version ") + version);
    SetBounds(0, 0, 900, 700);
    Application->SetHintColor(kBandColour);
    Application->SetHintHidePause(10000);
    Label4->SetCaption(QStringLiteral("  TARVEK CAD Viewer\r  ") + QChar(0x00A9) +
                       QStringLiteral(" Tarvek. All rights reserved."));
    Application->SetTitle(QStringLiteral("Tarvek CAD Viewer"));
    SetDoubleBuffered(true);
    LastVectorDir.clear();
    LastVectorPrev.clear();
    StartArgument = ParamStr(1);
    if (StartArgument.isEmpty())
        GetCommandLineParam(1, StartArgument);
    VectorVO = new Tqxp_VectorObject();

    TUnitsDisplayManager* units = UnitsDisplayManager();
    units->SetMatLengthUnitsMetric(qxMM);
    units->SetMatLengthUnitsMdec(3);
    units->SetMatLengthUnitsImperial(qxInches);
    units->SetMatLengthUnitsIdec(3);
    units->SetCfLengthUnitsMetric(qxMM);
    units->SetCfLengthUnitsMdec(3);
    units->SetCfLengthUnitsImperial(qxInches);
    units->SetCfLengthUnitsIdec(3);
    units->SetThicknessUnitsMdec(3);
    units->SetThicknessUnitsIdec(3);
    units->SetCfAreaUnitsMetric(qxMMSq);
    units->SetCfAreaUnitsMdec(3);
    units->SetCfAreaUnitsImperial(qxInSq);
    units->SetCfAreaUnitsIdec(3);
}

void TfrmMain::FormShow(TObject*)
{
    {
        const TIniFile settings(SettingsFileName());
        const TWindowPlacement placement = ReadWindowPlacement(settings, Width(), Height());
        // A hand-edited rectangle may lie anywhere a 32-bit number reaches: it is brought
        // onto the desktop before the window takes it.
        const TWindowBounds bounds = fit_to_desktop(placement.Bounds);
        SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
        WinState = placement.WinState;
        LastVectorDir =
            settings.ReadString(kDirsSection, QStringLiteral("LastvectorDir"), LastVectorDir);
    }

    VectorChild = new TfrmComponentVector(this);
    VectorChild->AfterConstruction();
    VectorChild->Hide();
    VectorChild->SetParent(VectorPanel);
    VectorChild->SetAlign(alClient);
    VectorChild->Show();

    if (vectors_ShellTree->CanFocus())
        vectors_ShellTree->SetFocus();
}

void TfrmMain::FormActivate(TObject*)
{
    PostMessageW(Handle(), WM_DEFERRED_START, 0, 0);
    // The first activation only. Nothing of the handler being run is used after this.
    OnActivate = nullptr;
}

void TfrmMain::HandleDeferredStart(TMessage&)
{
    // A hand-edited state other than minimised or maximised opens a normal window.
    switch (WinState) {
    case 1:
        SetWindowState(wsMinimized);
        break;
    case 2:
        SetWindowState(wsMaximized);
        break;
    default:
        SetWindowState(wsNormal);
        break;
    }
    Invalidate();
    Application->ProcessMessages();

    FixFormSizePos();
    if (VectorChild != nullptr) {
        VectorChild->Draw_Redraw();
        VectorChild->Draw_RefreshWindow();
    }

    OpenStartTarget(StartArgument);
}

void TfrmMain::OpenStartTarget(const QString& Arg)
{
    if (!Arg.isEmpty() && FileExists(Arg)) {
        OpenCommandLineFile(Arg);
        return;
    }
    if (!Arg.isEmpty() && DirectoryExists(Arg)) {
        vectors_ShellTree->SetPath(FullPathName(Arg));
        return;
    }
    // What the user asked for is not there: said so, and the folder used before is not
    // opened in its place. A word that begins with '-' is an option (of Qt, of a test
    // runner), not a drawing or a folder.
    if (!Arg.isEmpty() && !Arg.startsWith(u'-')) {
        show_folder_notice(
            QStringLiteral("Cannot open %1: there is no such file or folder").arg(Arg));
        return;
    }
    if (LastVectorDir.isEmpty())
        return;
    if (DirectoryExists(LastVectorDir))
        vectors_ShellTree->SetPath(LastVectorDir);
    else
        show_folder_notice(QStringLiteral("The folder used last, %1, is gone").arg(LastVectorDir));
}

void TfrmMain::show_folder_notice(const QString& notice)
{
    if (VectorChild != nullptr)
        VectorChild->SetFileNotice(notice);
    vector_ClearGrid();
}

void TfrmMain::OpenCommandLineFile(const QString& Arg)
{
    if (Arg.isEmpty() || !FileExists(Arg))
        return;
    // The name as the file system has it, byte for byte.
    const QString path = FullPathName(Arg);
    vectors_ShellTree->SetPath(ExtractFilePath(path));

    // The item is found by its entry's file name: a caption of a part file with a
    // revision ("PART(B)") is not the file's name ("PART(B).KZV"). The name as given
    // first, then without regard to case, as the file system of the drawings' origin
    // compares names.
    const QString name = ExtractFileName(path);
    const catalogue::TVectorManager& catalogue = catalogue::VectorManager();
    lv::TLqGlobalItems* items = lvVectorThumbs->Items();
    lv::TLqItem* found = nullptr;
    for (int pass = 0; pass < 2 && found == nullptr; ++pass) {
        for (int index = 0; index < items->GetCount() && found == nullptr; ++index) {
            lv::TLqItem* item = items->GetItem(index);
            const catalogue::TVectorFile* entry = catalogue.IndexedFile(item->Index());
            if (entry == nullptr)
                continue;
            if (pass == 0 ? entry->FileName == name : SameText(entry->FileName, name))
                found = item;
        }
    }
    if (found == nullptr)
        return;
    lvVectorThumbs->Selection()->ClearAll();
    found->SetSelected(true);
    found->MakeVisible(lv::emvAuto);
}

void TfrmMain::FixFormSizePos()
{
    const TWindowBounds bounds = fit_to_desktop(TWindowBounds{Left(), Top(), Width(), Height()});
    if (bounds != TWindowBounds{Left(), Top(), Width(), Height()})
        SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

TWindowBounds TfrmMain::fit_to_desktop(const TWindowBounds& bounds)
{
    // The window manager's caption and borders lie outside the window's rectangle: the
    // rules keep the whole framed window on the desktop, so that a window at (0, 0)
    // keeps its caption (and the means to move it) on the screen.
    const TRect frame = HandleAllocated() ? WindowManagerFrame(Handle()) : TRect{};
    return FitToDesktop(bounds, Screen->DesktopWidth(), Screen->DesktopHeight(), frame);
}

void TfrmMain::FormDestroy(TObject*)
{
    if (VectorChild != nullptr)
        VectorChild->SetStruct(nullptr);
    FreeAndNil(VectorVO);
    try {
        write_settings();
    } catch (...) {
        Application->HandleException(this);
    }
}

void TfrmMain::write_settings()
{
    const QString file_name = SettingsFileName();
    // A fresh system has no settings folder yet: without it no setting would be kept.
    ForceDirectories(ExtractFilePath(file_name));
    TIniFile settings(file_name);
    TRect normal = BoundsRect();
    if (HandleAllocated()) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (GetWindowPlacement(Handle(), &placement) != FALSE) {
            const RECT& rect = placement.rcNormalPosition;
            normal = Rect(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
    settings.WriteInteger(kDisplaySection, QStringLiteral("Left"), normal.Left);
    settings.WriteInteger(kDisplaySection, QStringLiteral("Top"), normal.Top);
    settings.WriteInteger(kDisplaySection, QStringLiteral("Width"), normal.Width());
    settings.WriteInteger(kDisplaySection, QStringLiteral("Height"), normal.Height());
    const TWindowState state = WindowState();
    settings.WriteInteger(kDisplaySection, QStringLiteral("WinState"),
                          state == wsMinimized ? 0 : static_cast<int>(state));
    settings.WriteString(kDirsSection, QStringLiteral("LastvectorDir"), LastVectorDir);
    settings.WriteBool(kVectorsSection, QStringLiteral("LastDirOnStart"),
                       catalogue::VectorManager().LastDirOnStart);
}

// ---- Listing and selecting -------------------------------------------------------------------

void TfrmMain::vectors_ShellTreeChange(TObject*, TTreeNode*)
{
    vector_GetVectorList();
}

void TfrmMain::vector_GetVectorList()
{
    LastVectorDir = vectors_ShellTree->Path();
    const HourGlass hourglass;
    lvVectorThumbs->Items()->Clear();
    catalogue::TVectorManager& catalogue = catalogue::VectorManager();
    catalogue.GetFiles(LastVectorDir, {});
    for (int index = 0; index < catalogue.FileCount(); ++index) {
        lv::TLqItem* item = lvVectorThumbs->Items()->Add(nullptr);
        item->SetCaption(item_caption(*catalogue.IndexedFile(index)));
    }
    if (catalogue.FileCount() == 0) {
        LastVectorPrev.clear();
        switch (catalogue.ListStatus()) {
        case catalogue::TListStatus::Listed:
            show_folder_notice(QString());
            break;
        case catalogue::TListStatus::Gone:
            // A folder that went after the tree listed it leaves the tree too.
            vectors_ShellTree->DropGoneFolder(LastVectorDir);
            show_folder_notice(
                QStringLiteral("Cannot open folder %1: it is gone").arg(LastVectorDir));
            break;
        case catalogue::TListStatus::Unreadable:
            show_folder_notice(
                QStringLiteral("Cannot open folder %1: it cannot be read").arg(LastVectorDir));
            break;
        }
        return;
    }
    lvVectorThumbs->Selection()->SelectFirst();
}

void TfrmMain::lvVectorThumbsItemSelectionChanged(TObject*, lv::TLqItem* Item)
{
    vector_HandleSelectionChanged(Item);
}

void TfrmMain::vector_HandleSelectionChanged(lv::TLqItem* Item)
{
    // An item that stops being selected loads nothing: while a listing clears the
    // strip, its index would name an entry of the old folder under the new folder's
    // path.
    if (Item == nullptr || !Item->Selected())
        return;
    const catalogue::TVectorFile* entry = catalogue::VectorManager().IndexedFile(Item->Index());
    if (entry == nullptr)
        return;
    const HourGlass hourglass;
    const QString full_path =
        IncludeTrailingPathDelimiter(vectors_ShellTree->Path()) + entry->FileName;
    const QString upper_path = AnsiUpperCase(full_path);
    if (upper_path == LastVectorPrev)
        return;

    bool loaded = false;
    switch (entry->vType) {
    case catalogue::vt_Component:
        loaded = VectorVO->Load_Component(full_path);
        break;
    case catalogue::vt_Dxf:
        loaded = VectorVO->Load_Dxf(full_path);
        break;
    case catalogue::vt_IGS:
        loaded = VectorVO->Load_Iges(full_path);
        break;
    case catalogue::vt_DWG: {
        const HourGlass converting;
        loaded = VectorVO->Load_Dwg(full_path);
        break;
    }
    default:
        break;
    }
    // Said in the view, with the drawing or in its place, and never in a box that
    // stops the user.
    VectorChild->SetFileNotice(LoadMessage(entry->FileName, VectorVO->LoadStatus()));
    if (loaded)
        VectorChild->SetStruct(VectorVO);
    else
        vector_ClearGrid();
    LastVectorPrev = upper_path;
    // Only a drawing just loaded is moved: the move is by the bounds found at loading,
    // so doing it again for a drawing already shown would carry it off the origin.
    if (loaded)
        vector_Translate();
}

void TfrmMain::vector_Translate()
{
    if (VectorVO == nullptr || VectorChild == nullptr)
        return;
    const TFloatRect& bounds = VectorVO->Bounds();
    VectorVO->Dxf_TranslateTo(-bounds.x1, -bounds.y1);
    VectorChild->Zoom_DoFullZoom();
}

void TfrmMain::vector_ClearGrid()
{
    if (VectorChild != nullptr)
        VectorChild->SetStruct(nullptr);
    if (VectorVO != nullptr)
        VectorVO->Clear(false);
    if (VectorChild != nullptr) {
        VectorChild->Draw_RefreshWindow();
        VectorChild->Draw_Redraw();
    }
}

void TfrmMain::lvVectorThumbsItemThumbnailDraw(TObject*, lv::TLqItem* Item, TCanvas* ACanvas,
                                               const TRect& ARect, lv::TLqAlphaBlender*, bool&)
{
    const catalogue::TVectorFile* entry =
        Item != nullptr ? catalogue::VectorManager().IndexedFile(Item->Index()) : nullptr;
    if (entry != nullptr && entry->Thumb != nullptr) {
        TBitmap* thumb = entry->Thumb.get();
        int x = ARect.Left;
        int y = ARect.Top;
        if (thumb->Width() < catalogue::kThumbnailSide)
            x = ARect.Left + 31 - thumb->Width() / 2;
        if (thumb->Height() < catalogue::kThumbnailSide)
            y = ARect.Top + 31 - thumb->Height() / 2;
        ACanvas->Draw(x, y, thumb);
        if (entry->LoadStatus.Failed())
            draw_thumbnail_note(ACanvas, Rect(x, y, x + thumb->Width(), y + thumb->Height()),
                                entry->LoadStatus);
        return;
    }
    const QString text = QStringLiteral("No Picture");
    RECT rect{ARect.Left, ARect.Top, ARect.Right, ARect.Bottom};
    DrawTextW(ACanvas->Handle(), reinterpret_cast<LPCWSTR>(text.utf16()),
              static_cast<int>(text.size()), &rect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- Repaints, the banner and messages ---------------------------------------------------------

void TfrmMain::Splitter1Moved(TObject*)
{
    if (VectorChild == nullptr)
        return;
    VectorChild->Draw_RefreshWindow();
    VectorChild->Draw_Redraw();
}

void TfrmMain::HandleExitSizeMove(TMessage& Message)
{
    TForm::Dispatch(Message);
    if (VectorChild != nullptr) {
        VectorChild->Draw_Redraw();
        VectorChild->Draw_RefreshWindow();
    }
    if (lv::TLqItem* focused = lvVectorThumbs->Selection()->FocusedItem())
        focused->MakeVisible(lv::emvAuto);
}

void TfrmMain::HandleSysCommand(TMessage& Message)
{
    TForm::Dispatch(Message);
    if (Message.WParam != SC_MAXIMIZE && Message.WParam != SC_RESTORE)
        return;
    if (VectorChild != nullptr) {
        VectorChild->Draw_Redraw();
        VectorChild->Draw_RefreshWindow();
    }
}

void TfrmMain::Image1Click(TObject*)
{
    ShellOpen(Handle(), MakerWebAddress(), false, QString());
}

void TfrmMain::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_DEFERRED_START:
        HandleDeferredStart(message);
        return;
    case WM_EXITSIZEMOVE:
        HandleExitSizeMove(message);
        return;
    case WM_SYSCOMMAND:
        HandleSysCommand(message);
        return;
    default:
        TForm::Dispatch(message);
        return;
    }
}

}
