#include "units/vector_object.h"

#include "units/bitmap_utils.h"
#include "units/load_status.h"
#include "units/shell_utils.h"
#include "units/string_utils.h"
#include "xml/xml_document.h"

#include "framework/graphics.h"
#include "framework/sysutils.h"

#include "halvern/drawing.h"
#include "halvern/dxf_groups.h"
#include "halvern/dxf_reader.h"
#include "halvern/extents.h"
#include "halvern/iges.h"
#include "halvern/render.h"
#include "halvern/transform.h"
#include "halvern/walkers.h"
#include "osmark/errors.h"
#include "osmark/strings.h"
#include "trennic/geometry.h"

#include <QtCore/QCoreApplication>

#include <atomic>
#include <cstring>

namespace vistrel {

namespace {

QString& converter_folder_override()
{
    static QString folder;
    return folder;
}

// The converter in the folder: its Windows name, or the same without ".EXE"; empty
// when neither is there.
QString find_converter(const QString& folder)
{
    for (const char* name : {"DWG_DXF.EXE", "DWG_DXF"}) {
        const QString path = folder + QString::fromLatin1(name);
        if (fw::FileExists(path))
            return path;
    }
    return {};
}

// Conversions of this process so far: each has a file of its own.
std::atomic<uint32_t> g_conversions{0};

QString conversion_file_name(uint32_t number)
{
    return QStringLiteral("Tmp-%1-%2.Dxf").arg(QCoreApplication::applicationPid()).arg(number);
}

// The calling thread keeps its own error code while the guard lives, starting from
// none: loading threads would otherwise share one and read each other's.
class ThreadErrorCode {
public:
    ThreadErrorCode()
    {
        RegisterIoErrThread();
        SetIoErr(IoErrNone);
    }
    ~ThreadErrorCode() { UnregisterIoErrThread(); }
    ThreadErrorCode(const ThreadErrorCode&) = delete;
    ThreadErrorCode& operator=(const ThreadErrorCode&) = delete;

    int32_t take() const { return IoErr(); }
};

bool has_items(const DXFDrawingRec& drawing)
{
    return drawing.dxf_ItemBuffer.ib_N > 0 || drawing.dxf_BlockItemBuffer.ib_N > 0;
}

// Seen as the renderer sees it: not hidden itself, its layer on and its type shown.
bool is_shown(const DXFDrawingRec& drawing, const ItemRec& item)
{
    const ItemHeaderRec& head = item.it_Header;
    if ((head.ih_Flags & DXFItemHidden) != 0 || head.ih_Space != 0)
        return false;
    const LayerTableRec& layers = drawing.dxf_LayerTable;
    if (head.ih_Layer >= 0 && head.ih_Layer < layers.lt_N && layers.lt_Layers != nullptr) {
        const LayerDataRec* layer = layers.lt_Layers[head.ih_Layer];
        if (layer != nullptr && (layer->ld_Flags & (DXFLayerOff | DXFLayerFrozen)) != 0)
            return false;
    }
    return head.ih_ItemType < 0 || head.ih_ItemType >= DXF_ITEM_TYPE_SLOTS ||
           (drawing.dxf_ItemFlags[head.ih_ItemType] & DXF_ITEM_TYPE_HIDDEN) == 0;
}

int32_t stop_at_drawn_member(ItemRec*, ItemRec* item, void* user)
{
    if (DXFIsDrawnItemType(item->it_Header.ih_ItemType) == 0)
        return DXFStepContinue;
    *static_cast<bool*>(user) = true;
    return DXFStepStop;
}

// Whether drawing the drawing draws anything: a top-level item of the model of a
// drawn type, or one that an insertion places. The walk of a block skips what is
// hidden as drawing does.
bool draws_anything(DXFDrawingRec& drawing)
{
    const ItemBufferRec& items = drawing.dxf_ItemBuffer;
    for (int32_t i = 0; items.ib_Items != nullptr && i < items.ib_N; ++i) {
        ItemRec* item = items.ib_Items[i];
        if (item == nullptr)
            continue;
        const int32_t type = item->it_Header.ih_ItemType;
        if (type == DXFItemBlock) {
            // A definition among the top-level items is passed over up to its end.
            while (i + 1 < items.ib_N) {
                const ItemRec* next = items.ib_Items[++i];
                if (next != nullptr && next->it_Header.ih_ItemType == DXFItemEndBlock)
                    break;
            }
            continue;
        }
        if (!is_shown(drawing, *item))
            continue;
        if (DXFIsDrawnItemType(type) != 0)
            return true;
        if (type == DXFItemInsert) {
            bool found = false;
            StepDXFBlock(&drawing, item, DXFWalkWholePolylines, stop_at_drawn_member, &found);
            if (found)
                return true;
        }
    }
    return false;
}

// Whether the drawing holds any item of its model, drawn or not.
bool has_model_items(const DXFDrawingRec& drawing)
{
    const ItemBufferRec& items = drawing.dxf_ItemBuffer;
    for (int32_t i = 0; items.ib_Items != nullptr && i < items.ib_N; ++i) {
        const ItemRec* item = items.ib_Items[i];
        if (item != nullptr && item->it_Header.ih_Space == 0 &&
            item->it_Header.ih_ItemType != DXFItemBlock &&
            item->it_Header.ih_ItemType != DXFItemEndBlock)
            return true;
    }
    return false;
}

// Whether the DXF file's ENTITIES section holds an entity: the reader skips the kinds it
// does not know (hatches, proxies, images) without a trace in the drawing.
bool has_entities(const QString& path)
{
    struct Scan {
        bool in_entities = false;
        bool at_section_name = false;
    } scan;
    const auto group = [](FileHandle*, int32_t, int32_t code, char* value, void* user) -> int32_t {
        auto& state = *static_cast<Scan*>(user);
        if (state.at_section_name) {
            state.at_section_name = false;
            state.in_entities = code == 2 && std::strcmp(value, "ENTITIES") == 0;
            return 0;
        }
        if (code != 0)
            return 0;
        if (std::strcmp(value, "SECTION") == 0) {
            state.at_section_name = true;
            return 0;
        }
        if (std::strcmp(value, "ENDSEC") == 0) {
            state.in_entities = false;
            return 0;
        }
        return state.in_entities ? 1 : 0;
    };
    return StepReadDXF(fw::PathToUtf8(path).c_str(), group, &scan) == 1;
}

// IGES entity types of surfaces and solids, none of which is drawn: surfaces and their
// boundaries (108 to 144, 190 to 198), constructive solids (150 to 184), the boundary
// representation (186) and its topology (5xx), and solid instances (430).
bool is_surface_or_solid(int32_t type)
{
    switch (type) {
    case 108:
    case 114:
    case 118:
    case 120:
    case 122:
    case 128:
    case 140:
    case 141:
    case 142:
    case 143:
    case 144:
    case 150:
    case 152:
    case 154:
    case 156:
    case 158:
    case 160:
    case 162:
    case 164:
    case 168:
    case 180:
    case 182:
    case 184:
    case 186:
    case 190:
    case 192:
    case 194:
    case 196:
    case 198:
    case 430:
        return true;
    default:
        return type >= 500 && type < 600;
    }
}

// What an IGES read reported of the entries it made nothing of.
struct IgesLeftOut {
    bool surfaces = false;
    bool others = false;
};

int32_t note_left_out(int32_t type, void* user)
{
    auto& left_out = *static_cast<IgesLeftOut*>(user);
    (is_surface_or_solid(type) ? left_out.surfaces : left_out.others) = true;
    return 0;
}

bool has_composites(const DXFDrawingRec& drawing)
{
    const ItemBufferRec& items = drawing.dxf_ItemBuffer;
    for (int32_t i = 0; items.ib_Items != nullptr && i < items.ib_N; ++i) {
        if (items.ib_Items[i] != nullptr &&
            items.ib_Items[i]->it_Header.ih_ItemType == DXFItemComposite)
            return true;
    }
    return false;
}

// What the file holds besides what a read of its independent entries met: the entries
// flagged physically dependent, which are converted only through an entry that refers
// to them, so a file of nothing else (a face of a solid and its parts) reads as empty.
// A second read takes every entry on its own; what it makes is thrown away.
void note_dependent_entries(const QString& FName, IgesLeftOut& left_out)
{
    DXFDrawingRec scratch{};
    NewDXFDrawing(&scratch);
    // Only what it met counts, whatever the read's own result.
    (void)ReadIGESFull(fw::PathToUtf8(FName).c_str(), &scratch, IGESUnitsAsRead, 0, note_left_out,
                       &left_out);
    if (has_composites(scratch))
        left_out.surfaces = true;
    else if (has_items(scratch))
        left_out.others = true;
    FreeDXFDrawing(&scratch);
}

bool is_listed_block(const char* name)
{
    return std::strstr(name, "QX_NEST") == nullptr &&
           std::strstr(name, "QX_RMT_CREATED_SHEET") == nullptr;
}

// Grows the window at both ends of each axis by share of (extent + 1).
void grow_window(Rectangle2DRec& window, double share)
{
    const double dx = (window.max.x - window.min.x + 1) * share;
    const double dy = (window.max.y - window.min.y + 1) * share;
    window.min.x -= dx;
    window.max.x += dx;
    window.min.y -= dy;
    window.max.y += dy;
}

}

void Tqxp_VectorObject::GeometryDeleter::operator()(QXGeometryRec* geometry) const
{
    QX_FreeGeometry(geometry);
    std::default_delete<QXGeometryRec>()(geometry);
}

Tqxp_VectorObject::Tqxp_VectorObject()
    : fLayers(std::make_unique<fw::TStringList>()),
      m_geometry(std::make_unique<QXGeometryRec>().release()),
      m_block_list(std::make_unique<fw::TObjectList>(true))
{
    QX_NewGeometry(m_geometry.get());
    Clear(true);
}

Tqxp_VectorObject::~Tqxp_VectorObject() = default;

void Tqxp_VectorObject::Clear(bool ReAllocate)
{
    fXML.reset();
    fPlyList.reset();
    fBitmap.reset();
    fLayers->Clear();
    fRepositions = nullptr;
    if (m_geometry == nullptr)
        return;
    // Whatever a reader left in the record goes, also after a failed load: releasing
    // an empty record does nothing, and it stays set up.
    QX_FreeGeometry(m_geometry.get());
    if (ReAllocate)
        QX_NewGeometry(m_geometry.get());
    m_drawing = &m_geometry->kz_Drawing;
    fVectorType = vtNone;
}

void Tqxp_VectorObject::ClearGeoStruct()
{
    m_geometry.reset();
    m_drawing = nullptr;
}

bool Tqxp_VectorObject::prepare_load()
{
    Clear(false);
    if (m_geometry == nullptr)
        return false;
    QX_NewGeometry(m_geometry.get());
    return true;
}

void Tqxp_VectorObject::finish_load(TVectorTypes type, TqxUnitsType units, bool build_blocks)
{
    fVectorType = type;
    fFileUnits = units;
    m_loaded = true;
    Dxf_GetBounds();
    BuildLayerList();
    if (build_blocks)
        BuildBlockList();
}

template <typename Reason>
bool Tqxp_VectorObject::is_drawn(const Reason& reason)
{
    if (m_status.Failed() || draws_anything(*m_drawing))
        return true;
    // A view of it would be empty, with nothing to say why: the status says it.
    m_status = {reason(), 0, 0};
    return false;
}

bool Tqxp_VectorObject::Load_Component(const QString& FName)
{
    m_status = {};
    if (!prepare_load()) {
        m_status.Fault = TLoadFault::Failed;
        return false;
    }
    const int32_t result = QX_LoadGeometry(fw::PathToUtf8(FName).c_str(), m_geometry.get());
    m_status = PartLoadStatus(FName, result);
    if (result != 0)
        return false;
    finish_load(vtComponent, qxMM, false);
    return is_drawn([this] {
        return has_model_items(*m_drawing) ? TLoadFault::UndrawnOnly : TLoadFault::NothingToDraw;
    });
}

bool Tqxp_VectorObject::Load_Dxf(const QString& FName)
{
    m_status = {};
    if (!prepare_load()) {
        m_status.Fault = TLoadFault::Failed;
        return false;
    }
    int32_t result = 0;
    int32_t error_left = 0;
    {
        const ThreadErrorCode error;
        result = ReadDXF(fw::PathToUtf8(FName).c_str(), m_drawing);
        error_left = error.take();
    }
    // A file that breaks off loads what was read; its status says where it stopped.
    m_status = DxfLoadStatus(FName, result, error_left, DXFLineCounter);
    if (result != 0)
        return false;
    finish_load(vtDxf, qxUnitsUnknown, true);
    return is_drawn([&] {
        return has_model_items(*m_drawing) || has_entities(FName) ? TLoadFault::UndrawnOnly
                                                                  : TLoadFault::NothingToDraw;
    });
}

bool Tqxp_VectorObject::Load_Iges(const QString& FName)
{
    m_status = {};
    if (!prepare_load()) {
        m_status.Fault = TLoadFault::Failed;
        return false;
    }
    IgesLeftOut left_out;
    const int32_t result = ReadIGESFull(fw::PathToUtf8(FName).c_str(), m_drawing, IGESUnitsAsRead,
                                        1, note_left_out, &left_out);
    const bool items_read = has_items(*m_drawing);
    m_status = IgesLoadStatus(FName, result, items_read, IGESDamageLine);
    // A damaged file shows the items converted before the damage.
    if (result != 0 && !(m_status.Fault == TLoadFault::Damaged && items_read))
        return false;
    finish_load(vtIges, qxUnitsUnknown, true);
    return is_drawn([&] {
        if (!left_out.surfaces && !has_composites(*m_drawing))
            note_dependent_entries(FName, left_out);
        if (left_out.surfaces || has_composites(*m_drawing))
            return TLoadFault::SurfacesOnly;
        return has_model_items(*m_drawing) || left_out.others ? TLoadFault::UndrawnOnly
                                                              : TLoadFault::NothingToDraw;
    });
}

bool Tqxp_VectorObject::Load_Dwg(const QString& FName)
{
    m_status = {};
    QString folder;
    VectorTempDir(folder);
    if (folder.isEmpty()) {
        Clear(false);
        m_status.Fault = TLoadFault::NoDataFolder;
        return false;
    }
    if (!fw::FileExists(FName)) {
        Clear(false);
        m_status = {TLoadFault::CannotOpen, IoErrObjectNotFound, 0};
        return false;
    }
    // Nothing to convert: said as it is, without the converter's word on it.
    if (IsEmptyFile(FName)) {
        Clear(false);
        m_status.Fault = TLoadFault::Empty;
        return false;
    }
    const QString& override_folder = converter_folder_override();
    const QString converter = find_converter(
        override_folder.isEmpty() ? GetExeFolder()
                                  : fw::IncludeTrailingPathDelimiter(override_folder));
    if (converter.isEmpty()) {
        m_status.Fault = TLoadFault::NoConverter;
        return false;
    }
    // A file of this process's own: two viewers, or two threads, never share one.
    const QString converted = folder + conversion_file_name(g_conversions++);
    // A file of that name can only be left by a process gone long ago; it would be
    // loaded as this file's conversion.
    if (fw::FileExists(converted) && !fw::DeleteFile(converted) && fw::FileExists(converted)) {
        m_status.Fault = TLoadFault::NotConverted;
        return false;
    }
    // The converter runs in its own folder: a relative name would be looked for there.
    // Each name is one argument, whatever double quotes or blanks it holds.
    if (!RunProgramAndWait(converter, QStringList{FullPathName(FName), converted}, true)) {
        fw::DeleteFile(converted);
        m_status.Fault = TLoadFault::ConverterFailed;
        return false;
    }
    if (!fw::FileExists(converted)) {
        m_status.Fault = TLoadFault::NotConverted;
        return false;
    }
    const bool loaded = Load_Dxf(converted);
    fw::DeleteFile(converted);
    switch (m_status.Fault) {
    case TLoadFault::Damaged:
        // The line is one of the conversion, which the user never sees.
        m_status.Line = 0;
        break;
    case TLoadFault::CannotOpen:
    case TLoadFault::NotADrawing:
    case TLoadFault::Empty:
        m_status.Fault = TLoadFault::NotConverted;
        break;
    default:
        break;
    }
    return loaded;
}

bool Tqxp_VectorObject::Load_Bitmap(const QString& FName)
{
    Clear(false);
    const bool is_picture =
        SameFileExt(FName, QStringLiteral(".bmp")) || SameFileExt(FName, QStringLiteral(".png")) ||
        SameFileExt(FName, QStringLiteral(".jpg")) || SameFileExt(FName, QStringLiteral(".jpeg"));
    if (!is_picture || !fw::FileExists(FName))
        return false;
    fBitmap = LoadImageFile(FName);
    if (fBitmap == nullptr)
        return false;
    fVectorType = vtBitmap;
    m_loaded = true;
    return true;
}

// ---- Measuring and editing -----------------------------------------------------------

void Tqxp_VectorObject::MeasureDrawing()
{
    if (m_drawing == nullptr)
        return;
    // Texts and points take no part in the extents.
    m_drawing->dxf_ItemFlags[DXFItemText] = DXF_ITEM_TYPE_HIDDEN;
    m_drawing->dxf_ItemFlags[DXFItemPoint] = DXF_ITEM_TYPE_HIDDEN;
    CalcDXFDrawingSize(m_drawing);
    // Nothing measured gives (0, 0)-(0, 0): a drawing of texts and points alone would be
    // shown about the origin, away from all it holds. It is measured with them.
    const Rectangle2DRec& extents = m_drawing->dxf_DrwgSize;
    if (extents.min.x == 0.0 && extents.min.y == 0.0 && extents.max.x == 0.0 &&
        extents.max.y == 0.0) {
        m_drawing->dxf_ItemFlags[DXFItemText] = 0;
        m_drawing->dxf_ItemFlags[DXFItemPoint] = 0;
        CalcDXFDrawingSize(m_drawing);
        m_drawing->dxf_ItemFlags[DXFItemPoint] = DXF_ITEM_TYPE_HIDDEN;
    }
    m_drawing->dxf_ItemFlags[DXFItemText] = fShowText ? 0 : DXF_ITEM_TYPE_HIDDEN;
}

void Tqxp_VectorObject::Dxf_GetBounds()
{
    if (m_drawing == nullptr)
        return;
    MeasureDrawing();
    const Rectangle2DRec& extents = m_drawing->dxf_DrwgSize;
    fBounds = {extents.min.x, extents.min.y, extents.max.x, extents.max.y};
    fBoundsLength = fBounds.x2 - fBounds.x1;
    fBoundsWidth = fBounds.y1 - fBounds.y2;
    PadDrawing();
}

void Tqxp_VectorObject::PadDrawing()
{
    if (m_drawing != nullptr)
        grow_window(m_drawing->dxf_DrwgSize, 0.01);
}

void Tqxp_VectorObject::AdjustImageBounds(double /*Value*/)
{
    if (m_drawing == nullptr)
        return;
    m_drawing->dxf_ItemFlags[DXFItemPoint] = DXF_ITEM_TYPE_HIDDEN;
    grow_window(m_drawing->dxf_DrwgSize, 0.02);
}

void Tqxp_VectorObject::Dxf_TranslateTo(double dx, double dy)
{
    if (m_drawing == nullptr)
        return;
    const ItemBufferRec& items = m_drawing->dxf_ItemBuffer;
    for (int32_t i = 0; i < items.ib_N; ++i)
        DXFTranslate(items.ib_Items[i], dx, dy, 0);
}

void Tqxp_VectorObject::Dxf_ScaleTo(double Scale)
{
    if (m_drawing == nullptr)
        return;
    for (const ItemBufferRec* buffer :
         {&m_drawing->dxf_BlockItemBuffer, &m_drawing->dxf_ItemBuffer})
        for (int32_t i = 0; i < buffer->ib_N; ++i)
            DXFScale(buffer->ib_Items[i], Scale);
}

void Tqxp_VectorObject::Set_DxfDisplayedItems(uint32_t Item, bool Displayed)
{
    if (m_drawing == nullptr || Item < 1 || Item > 28)
        return;
    if (Displayed)
        m_drawing->dxf_ItemFlags[Item] &= ~DXF_ITEM_TYPE_HIDDEN;
    else
        m_drawing->dxf_ItemFlags[Item] |= DXF_ITEM_TYPE_HIDDEN;
}

void Tqxp_VectorObject::Set_DxfDisplayedLayer(const std::string& Layer, bool Displayed)
{
    if (m_drawing == nullptr)
        return;
    const LayerTableRec& table = m_drawing->dxf_LayerTable;
    if (table.lt_Layers == nullptr)
        return;
    // Layer 0 is the unnamed default entry: it is never switched.
    for (int32_t i = 1; i < table.lt_N; ++i) {
        LayerDataRec* layer = table.lt_Layers[i];
        if (layer == nullptr || layer->ld_Name == nullptr ||
            StriCmp(layer->ld_Name, Layer.c_str()) != 0)
            continue;
        if (Displayed)
            layer->ld_Flags &= ~static_cast<uint32_t>(DXFLayerOff);
        else
            layer->ld_Flags |= DXFLayerOff;
    }
}

void Tqxp_VectorObject::Set_CustomDrawingColors()
{
    if (m_drawing != nullptr)
        m_drawing->dxf_Flags |= DXFDrawMonochrome;
}

void Tqxp_VectorObject::Set_FileName(const QString& FName)
{
    m_file_name = fw::ExtractFileName(FName);
}

void Tqxp_VectorObject::VectorTempDir(QString& Result)
{
    Result = GetAppDataFolder(QStringLiteral("Tarvek CAD Viewer"));
    if (!fw::DirectoryExists(Result))
        fw::ForceDirectories(Result);
    if (!fw::DirectoryExists(Result))
        Result.clear();
}

void Tqxp_VectorObject::BuildLayerList()
{
    fLayers->Clear();
    if (m_drawing == nullptr)
        return;
    const LayerTableRec& table = m_drawing->dxf_LayerTable;
    if (table.lt_Layers == nullptr || table.lt_N < 2)
        return;
    // Every named layer is listed and switched on, also those the file marks off.
    for (int32_t i = 1; i < table.lt_N; ++i) {
        const LayerDataRec* layer = table.lt_Layers[i];
        const std::string name =
            layer != nullptr && layer->ld_Name != nullptr ? layer->ld_Name : std::string();
        fLayers->Add(QString::fromStdString(name));
        Set_DxfDisplayedLayer(name, true);
    }
}

void Tqxp_VectorObject::BuildBlockList()
{
    if (m_drawing == nullptr)
        return;
    m_block_list->Clear();
    const BlockIdentifierBufferRec& blocks = m_drawing->dxf_BlockIdentifierBuffer;
    if (blocks.bib_Blocks == nullptr)
        return;
    for (int32_t i = 0; i < blocks.bib_N; ++i) {
        const BlockIdentifierRec* block = blocks.bib_Blocks[i];
        if (block == nullptr || block->bi_Name == nullptr || !is_listed_block(block->bi_Name))
            continue;
        auto entry = std::make_unique<TDxfBlock>();
        entry->Name = block->bi_Name;
        m_block_list->Add(entry.release());
    }
}

// ---- Properties ----------------------------------------------------------------------

double Tqxp_VectorObject::GetWidth() const
{
    return std::abs(fBounds.x2 - fBounds.x1);
}

double Tqxp_VectorObject::GetHeight() const
{
    return std::abs(fBounds.y2 - fBounds.y1);
}

int Tqxp_VectorObject::GetNumLayers() const
{
    return fLayers->Count();
}

void Tqxp_VectorObject::SetShowText(bool show)
{
    fShowText = show;
}

void Tqxp_VectorObject::SetZeroAxis(bool zero_axis)
{
    fZeroAxis = zero_axis;
}

namespace test {

void SetConverterFolder(const QString& folder)
{
    converter_folder_override() = folder;
}

QString NextConversionFileName()
{
    return conversion_file_name(g_conversions.load());
}
}

}
