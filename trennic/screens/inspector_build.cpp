// The inspector's node tree: one group per chunk of the screen file, with a leaf or a
// group for every field, record and tag, thumbnails of pictures and of rendered
// elements, and warnings for what is missing or inconsistent.
//
// The file belongs to the outside module, so nothing in it is trusted: NULL tables,
// entries, strings and arrays, negative counts and tag lists shorter than their map
// arrays give fewer entries, never a read through them.

#include "screens/inspector_tree.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/memory.h"
#include "osmark/raster_ports.h"
#include "osmark/tags.h"
#include "osmark/windows.h"
#include "trennic/tag_names.h"

namespace {

// Where the next node goes: under parent (NULL: the top level), first (position 1) or
// after the node that position holds.
struct BuildPlace {
    // The group node under which new nodes are linked; add_group sets it to each group while that
    // group's children are added.
    QXInspectorNode* parent;
    // Either kFirst or the address of the node linked last under parent, held as an integer so
    // that one field carries both cases; link_node casts it back.
    uintptr_t position;
};
constexpr uintptr_t kFirst = 1;
// State shared by link_node, AddInspectorNode and add_group for the whole build; BuildInspector
// sets it to the top level's first position before and after the chunks are added.
constinit BuildPlace g_place{nullptr, kFirst};

// Ends every map array and is what QX_MapNameFromID gives for a tag with no stored map;
// inspect_maps and InspectTagList stop on it.
constexpr uint8_t kMapEnd = 255;
constexpr uint32_t kThumbnailScaleFlags = 19; // fit the box, keeping the aspect

// Copies text with its terminator into the node pool; the result is NULL when the pool has no
// memory. text must not be NULL, so callers pass it through shown() or check it first.
char* pool_copy(Pool* pool, const char* text)
{
    const size_t length = std::strlen(text);
    // length + 1 leaves room for the terminating zero, which memcpy copies along with the text.
    auto* copy = static_cast<char*>(AllocVecPooled(pool, static_cast<uint32_t>(length + 1)));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// Turns a NULL string from the file into an empty one, so neither strlen nor a "%s" format ever
// reads through NULL.
const char* shown(const char* text)
{
    return text != nullptr ? text : "";
}

// Widens every number to long to match the "%ld" formats used throughout this file.
long number(int64_t value)
{
    return static_cast<long>(value);
}

// A formatted entry text; long texts (a file's strings) go to the heap.
class EntryText {
public:
    // Formats once into the 256-byte buffer. vsnprintf returns the full length even when it
    // truncates, so a longer text is formatted a second time into a heap block of that length plus
    // one: a 300-character string entry such as "[3] \"...\"" gives 306, so 307 bytes are taken.
    EntryText(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list arguments;
        va_start(arguments, format);
        va_list again;
        // The first vsnprintf uses up the argument list; the second pass needs its own copy, made
        // before that first call.
        va_copy(again, arguments);
        const int length = std::vsnprintf(m_buffer, sizeof m_buffer, format, arguments);
        va_end(arguments);
        // A format error leaves an empty text instead of an undefined buffer.
        if (length < 0) {
            m_buffer[0] = '\0';
        } else if (length >= static_cast<int>(sizeof m_buffer)) {
            m_long = static_cast<char*>(AllocVec(static_cast<uint32_t>(length) + 1));
            if (m_long != nullptr)
                std::vsnprintf(m_long, static_cast<size_t>(length) + 1, format, again);
            else
                m_failed = true;
        }
        va_end(again);
    }
    // Frees the heap text that the constructor took for a long entry.
    ~EntryText() { FreeVec(m_long); }
    // Not copyable because the destructor owns m_long. Returning an EntryText by value, as titled,
    // element_id_text and the conditional in inspect_tag_lists do, depends on the prvalue being
    // built in place without a copy.
    EntryText(const EntryText&) = delete;
    EntryText& operator=(const EntryText&) = delete;

    // NULL when a long text found no memory: the entry shows empty.
    const char* get() const
    {
        // AddInspectorNode turns the NULL into an empty text through shown().
        if (m_failed)
            return nullptr;
        // The heap text, when there is one, is the whole text; the buffer then holds only its
        // truncated start.
        return m_long != nullptr ? m_long : m_buffer;
    }

private:
    char m_buffer[256];
    char* m_long = nullptr;
    bool m_failed = false;
};

// ---- Adding nodes ----------------------------------------------------------------------

void link_node(QXScreenRec* screen, QXInspectorNode* node)
{
    // The tree functions take the embedded TreeNode, so the inspector node's in_Node stands for
    // it; NULL parent means the top level.
    TreeNode* parent = g_place.parent != nullptr ? &g_place.parent->in_Node : nullptr;
    if (g_place.position == kFirst) {
        // The first child of a group, or the first top-level node, goes to the head of its sibling
        // chain.
        InsertTreeNode(&screen->sc_Inspector, parent, &node->in_Node, TreeNodeFirst);
        return;
    }
    // The position is the node added last under this parent: link behind it directly
    // (the tree's own insertion looks the sibling up along the chain).
    auto* after = reinterpret_cast<QXInspectorNode*>(g_place.position);
    // The new node's own tn_FirstChild and tn_NextSibling were cleared when AddInspectorNode set
    // it up; only the predecessor's link and the new node's links change here.
    node->in_Node.tn_Parent = parent;
    node->in_Node.tn_NextSibling = after->in_Node.tn_NextSibling;
    after->in_Node.tn_NextSibling = &node->in_Node;
}

// A leaf has no thumbnail and no children; a non-zero warning marks it as a warning entry.
QXInspectorNode* add_leaf(QXScreenRec* screen, const char* text, const char* label = nullptr,
                          int32_t warning = 0)
{
    return trennic::AddInspectorNode(screen, text, label, nullptr, nullptr, warning, 0);
}

// Warning flag 1 and otherwise an ordinary leaf.
QXInspectorNode* add_warning(QXScreenRec* screen, const char* text, const char* label = nullptr)
{
    return add_leaf(screen, text, label, 1);
}

// Adds a group node and, with it as the parent, its children; a group that cannot be
// made leaves its children to the parent of the moment.
template <typename Children>
void add_group(QXScreenRec* screen, const char* text, const char* label, BitMap* bitmap,
               Object* image, int32_t warning, Children children)
{
    // The last argument 1 makes this node a group.
    QXInspectorNode* node =
        trennic::AddInspectorNode(screen, text, label, bitmap, image, warning, 1);
    if (node == nullptr) {
        // The children still run, at the current place, so what they show is kept one level higher
        // instead of lost.
        children();
        return;
    }
    // The outer place is saved so that nesting any depth of groups returns to it.
    const BuildPlace outer = g_place;
    g_place = BuildPlace{node, kFirst};
    children();
    // Following nodes go behind the group in the outer parent. For example, after the HEAD group
    // and its leaves the place is {NULL, HEAD}, so STRS is linked right after HEAD at the top
    // level.
    g_place = BuildPlace{outer.parent, reinterpret_cast<uintptr_t>(node)};
}

template <typename Children>
void add_group(QXScreenRec* screen, const char* text, Children children)
{
    add_group(screen, text, nullptr, nullptr, nullptr, 0, children);
}

// Shown in decimal; warning 1 marks a number the caller found wrong, such as a zero size.
void add_number(QXScreenRec* screen, const char* label, int64_t value, int32_t warning = 0)
{
    const EntryText text("%ld", number(value));
    add_leaf(screen, text.get(), label, warning);
}

// ---- Tables ----------------------------------------------------------------------------

int32_t count_of(const QXScreenTable* table)
{
    // A missing table, a missing entry array or a negative count all give zero, so every loop
    // bounded by count_of reads no entry.
    if (table == nullptr || table->st_Entries == nullptr || table->st_Count < 0)
        return 0;
    return table->st_Count;
}

// No bounds check: callers keep index below count_of(table). The entry itself may still be NULL.
template <typename Entry>
Entry* entry_of(const QXScreenTable* table, int32_t index)
{
    return static_cast<Entry*>(table->st_Entries[index]);
}

// The index of an entry in a table, -1 when it is not there.
int32_t index_in(const QXScreenTable* table, const void* entry)
{
    // Compares addresses only. The -1 for a list that is not in the table makes map_array_of give
    // NULL.
    const int32_t count = count_of(table);
    for (int32_t i = 0; i < count; ++i) {
        if (table->st_Entries[i] == entry)
            return i;
    }
    return -1;
}

// ---- Thumbnails ------------------------------------------------------------------------

int32_t width_of(const BitMap* bitmap)
{
    // GetBitMapAttr answers an unsigned value; the size is used as a signed 32-bit number.
    return static_cast<int32_t>(GetBitMapAttr(bitmap, BMA_Width));
}
int32_t height_of(const BitMap* bitmap)
{
    return static_cast<int32_t>(GetBitMapAttr(bitmap, BMA_Height));
}

// A "scaleiclass" image over a bitmap of the inspector's own; NULL without a bitmap.
Object* thumbnail_image(BitMap* bitmap, bool transparent)
{
    if (bitmap == nullptr)
        return nullptr;
    // Room for at most five attributes plus the terminating TagEnd.
    TagItem tags[6];
    size_t count = 0;
    tags[count++] = TagItem{IA_Data, reinterpret_cast<uintptr_t>(bitmap)};
    if (transparent)
        tags[count++] = TagItem{IA_TransPen, BitMapTransparentColour(bitmap)};
    tags[count++] = TagItem{IA_Width, static_cast<uintptr_t>(width_of(bitmap))};
    tags[count++] = TagItem{IA_Height, static_cast<uintptr_t>(height_of(bitmap))};
    tags[count++] = TagItem{IA_ScaleFlags, kThumbnailScaleFlags};
    tags[count] = TagItem{TagEnd, 0};
    // The node keeps both the image and its bitmap and frees them separately, the image first.
    return NewObjectA(nullptr, "scaleiclass", tags);
}

// A bitmap of the inspector's own with its thumbnail image.
struct Thumbnail {
    BitMap* bitmap;
    Object* image;
};
Thumbnail picture_copy(const BitMap* picture)
{
    // The node gets its own copy, which FreeInspectorNodes frees; the file's picture is never
    // handed to the node.
    BitMap* copy = CopyBitMap(picture, nullptr);
    return Thumbnail{copy, thumbnail_image(copy, true)};
}

Thumbnail rendered_element(Object* object)
{
    // NULL when the object has no usable size; thumbnail_image then gives NULL too and the node
    // shows no picture.
    BitMap* bitmap = trennic::RenderElementBitMap(object);
    return Thumbnail{bitmap, thumbnail_image(bitmap, false)};
}

// ---- Chunks ----------------------------------------------------------------------------

const char* const kMapNames[] = {"Generic", "String", "Font", "Picture", "Data", "Object"};
// Must match the length of kMapNames; map_name and inspect_maps use it as the bound for indexing.
constexpr int32_t kMapNameCount = 6;

const char* map_name(int32_t map)
{
    // Map numbers from the file and from the tag table can lie outside the list.
    return map >= 0 && map < kMapNameCount ? kMapNames[map] : "Unknown";
}

void inspect_header(QXScreenRec* screen, const QXScreenHeader* header)
{
    // A missing header shows as a warning leaf inside the HEAD group.
    if (header == nullptr) {
        add_warning(screen, "No header in file");
        return;
    }
    add_number(screen, "fh_Version", header->fh_Version);
    add_number(screen, "fh_Revision", header->fh_Revision);
    // Each of these strings may be NULL; it then shows as an empty leaf with its label.
    add_leaf(screen, header->fh_VersionStr, "fh_VersionStr");
    add_leaf(screen, header->fh_Title, "fh_Title");
    add_leaf(screen, header->fh_Description, "fh_Description");
    add_leaf(screen, header->fh_Copyright, "fh_Copyright");
    add_leaf(screen, header->fh_Author, "fh_Author");
}

void inspect_strings(QXScreenRec* screen, const QXScreenTable* table)
{
    if (table == nullptr) {
        add_warning(screen, "No strings in file");
        return;
    }
    // count_of is read again on each pass and is zero for a damaged table.
    for (int32_t i = 0; i < count_of(table); ++i) {
        // For entry 2 holding Open this gives [2] "Open"; a NULL entry gives [2] "".
        const EntryText text("[%ld] \"%s\"", number(i), shown(entry_of<char>(table, i)));
        add_leaf(screen, text.get());
    }
}

// The leaves of a font record, or a warning for a NULL one.
void inspect_font(QXScreenRec* screen, const QXScreenFont* font)
{
    if (font == nullptr) {
        add_warning(screen, "The data is NULL");
        return;
    }
    if (font->ta_Name != nullptr) {
        const EntryText name("\"%s\"", font->ta_Name);
        add_leaf(screen, name.get(), "ta_Name");
    } else {
        add_warning(screen, "Font has no name", "ta_Name");
    }
    // A zero size is shown but marked as a warning.
    add_number(screen, "ta_Size", font->ta_Size, font->ta_Size == 0 ? 1 : 0);
    const EntryText flags("0x%lx", static_cast<unsigned long>(font->ta_Flags));
    add_leaf(screen, flags.get(), "ta_Flags");
    const EntryText style("0x%lx", static_cast<unsigned long>(font->ta_Style));
    add_leaf(screen, style.get(), "ta_Style");
    add_number(screen, "ta_Family", font->ta_Family);
}

void inspect_fonts(QXScreenRec* screen, const QXScreenTable* table)
{
    if (table == nullptr) {
        // Unlike a missing header or string table, a missing font table is an ordinary leaf, not a
        // warning.
        add_leaf(screen, "No fonts in file");
        return;
    }
    for (int32_t i = 0; i < count_of(table); ++i) {
        const EntryText index("[%ld]", number(i));
        // One group per font, titled by its index, holding the fields from inspect_font.
        add_group(screen, index.get(),
                  [&] { inspect_font(screen, entry_of<QXScreenFont>(table, i)); });
    }
}

void add_picture_size(QXScreenRec* screen, const BitMap* picture)
{
    const int32_t width = width_of(picture);
    const int32_t height = height_of(picture);
    // Zero width or height is marked as a warning.
    add_number(screen, "Width", width, width == 0 ? 1 : 0);
    add_number(screen, "Height", height, height == 0 ? 1 : 0);
}

void inspect_pictures(QXScreenRec* screen, const QXScreenTable* table)
{
    if (table == nullptr) {
        add_leaf(screen, "No pictures in file");
        return;
    }
    for (int32_t i = 0; i < count_of(table); ++i) {
        const BitMap* picture = entry_of<BitMap>(table, i);
        // The index still advances past a NULL picture, so later groups keep their table index in
        // their titles.
        if (picture == nullptr) {
            add_warning(screen, "No picture");
            continue;
        }
        const EntryText index("[%ld]", number(i));
        // The thumbnail is made before the group; if the group node cannot be made,
        // AddInspectorNode frees it.
        const Thumbnail thumbnail = picture_copy(picture);
        add_group(screen, index.get(), nullptr, thumbnail.bitmap, thumbnail.image, 0,
                  [&] { add_picture_size(screen, picture); });
    }
}

// One record of tag data with its index, as the "DATA" chunk and data tags show it.
void inspect_tag_data(QXScreenRec* screen, int32_t index, const QXTagDataRec* record)
{
    // Prefixes the record's index, for example "[4] Double" for record 4.
    auto titled = [&](const char* title) { return EntryText("[%ld] %s", number(index), title); };
    if (record == nullptr) {
        add_warning(screen, titled("The data is NULL").get());
        return;
    }
    switch (record->td_Type) {
    case QXTagDataGeneric:
        add_leaf(screen, titled("Generic").get());
        break;
    case QXTagDataStrings:
        add_group(screen, titled("String array").get(), [&] {
            // The strings form a NULL-terminated array; a NULL td_Data leaves the group empty.
            auto* strings = static_cast<char* const*>(record->td_Data);
            for (; strings != nullptr && *strings != nullptr; ++strings) {
                const EntryText text("\"%s\"", *strings);
                add_leaf(screen, text.get());
            }
        });
        break;
    case QXTagDataDouble:
        add_group(screen, titled("Double").get(), [&] {
            const auto* value = static_cast<const double*>(record->td_Data);
            if (value == nullptr) {
                add_warning(screen, "Invalid double");
                return;
            }
            const EntryText text("%lf", *value);
            add_leaf(screen, text.get());
        });
        break;
    case QXTagDataPictures:
        add_group(screen, titled("Picture array").get(), [&] {
            auto* pictures = static_cast<BitMap* const*>(record->td_Data);
            for (; pictures != nullptr && *pictures != nullptr; ++pictures) {
                // Each picture becomes an untitled leaf with its own copied thumbnail.
                const Thumbnail thumbnail = picture_copy(*pictures);
                trennic::AddInspectorNode(screen, "", nullptr, thumbnail.bitmap, thumbnail.image, 0,
                                          0);
            }
        });
        break;
    case QXTagDataArray:
        add_leaf(screen, titled("Data array").get());
        break;
    default:
        // The type is not one of the five handled above.
        add_warning(screen, titled("Unknown tag data").get());
        break;
    }
}

void inspect_tag_data_table(QXScreenRec* screen, const QXScreenTable* table)
{
    if (table == nullptr) {
        add_leaf(screen, "No tag data in file");
        return;
    }
    for (int32_t i = 0; i < count_of(table); ++i)
        inspect_tag_data(screen, i, entry_of<QXTagDataRec>(table, i));
}

// The map array that describes tag list index of the file, NULL when none does.
const uint8_t* map_array_of(const QXScreenFile* file, int32_t index)
{
    // Map arrays are matched to tag lists by the same table index; -1 from index_in and any index
    // past the map table give NULL.
    if (index < 0 || index >= count_of(file->sf_Maps))
        return nullptr;
    return entry_of<uint8_t>(file->sf_Maps, index);
}

void inspect_tag_lists(QXScreenRec* screen, const QXScreenFile* file)
{
    const QXScreenTable* table = file->sf_TagLists;
    if (table == nullptr) {
        add_leaf(screen, "No tags in file");
        return;
    }
    for (int32_t i = 0; i < count_of(table); ++i) {
        auto* list = entry_of<TagItem>(table, i);
        // A tag list without a map array is still listed, but its group is marked as a warning.
        const bool mapped = map_array_of(file, i) != nullptr;
        const EntryText title = mapped ? EntryText("[%ld]", number(i))
                                       : EntryText("[%ld] %s", number(i), "No map array");
        add_group(screen, title.get(), nullptr, nullptr, nullptr, mapped ? 0 : 1,
                  [&] { trennic::InspectTagList(screen, list); });
    }
}

void inspect_maps(QXScreenRec* screen, const QXScreenTable* table)
{
    if (table == nullptr) {
        add_leaf(screen, "No maps in file");
        return;
    }
    for (int32_t i = 0; i < count_of(table); ++i) {
        const uint8_t* maps = entry_of<uint8_t>(table, i);
        const EntryText index("[%ld]", number(i));
        add_group(screen, index.get(), [&] {
            // Walks to kMapEnd; a NULL array leaves the group empty.
            for (; maps != nullptr && *maps != kMapEnd; ++maps) {
                // Values 0 to 5 have names; any other value below 255 is shown as a warning
                // number.
                if (*maps < kMapNameCount)
                    add_leaf(screen, kMapNames[*maps]);
                else
                    add_number(screen, "Unknown map", *maps, 1);
            }
        });
    }
}

// "oe_ID": the word behind the prompt number holds the two codes c1 (low byte) and c2.
EntryText element_id_text(int32_t id)
{
    // Example: 0x03020007 gives prompt 7, c1 2 and c2 3, shown as "c1 = 2, c2 = 3, prompt = 7".
    const auto bits = static_cast<uint32_t>(id);
    const uint32_t prompt = bits & 0xFFFFu;
    const uint32_t c1 = (bits >> 16) & 0xFFu;
    const uint32_t c2 = bits >> 24;
    // True when any bit above the prompt's low 16 is set, even if both codes come out as zero
    // bytes.
    const bool codes = (bits >> 16) != 0;
    if (codes && prompt != 0)
        return EntryText("c1 = %ld, c2 = %ld, prompt = %ld", number(c1), number(c2),
                         number(prompt));
    if (codes)
        return EntryText("c1 = %ld, c2 = %ld", number(c1), number(c2));
    if (prompt != 0)
        return EntryText("prompt = %ld", number(prompt));
    // Both parts zero means the whole id is zero, shown as a plain number.
    return EntryText("%ld", number(id));
}

void add_element_type(QXScreenRec* screen, int32_t type)
{
    static const char* const kTypes[] = {"Display", "Gadget", "Attribute", "Frame", "Picture"};
    // kTypes is indexed by the type value itself.
    if (type >= QXElementDisplay && type <= QXElementPicture)
        add_leaf(screen, kTypes[type], "oe_Type");
    else if (type == QXElementNone)
        add_warning(screen, "None", "oe_Type");
    else
        add_warning(screen, "Unknown", "oe_Type");
}

void inspect_element(QXScreenRec* screen, const QXScreenElement* element)
{
    // A NULL class name shows as "".
    const EntryText name("\"%s\"", shown(element->oe_ClassName));
    add_leaf(screen, name.get(), "oe_ClassName");
    // The temporary EntryText lives until the end of the full expression, so its text is still
    // valid while add_leaf copies it.
    add_leaf(screen, element_id_text(element->oe_ID).get(), "oe_ID");
    add_number(screen, "oe_Flags", element->oe_Flags);
    add_element_type(screen, element->oe_Type);
    // The tag list becomes a group with an empty text and only the label.
    add_group(screen, "", "oe_TagList", nullptr, nullptr, 0,
              [&] { trennic::InspectTagList(screen, element->oe_TagList); });
}

void inspect_elements(QXScreenRec* screen, const QXScreenTable* table)
{
    if (table == nullptr) {
        add_leaf(screen, "No elements in file");
        return;
    }
    for (int32_t i = 0; i < count_of(table); ++i) {
        const QXScreenElement* element = entry_of<QXScreenElement>(table, i);
        if (element == nullptr) {
            // A NULL element gets no group and no thumbnail, only a warning titled by its index.
            add_warning(screen, EntryText("[%ld] %s", number(i), "The data is NULL").get());
            continue;
        }
        const EntryText index("[%ld]", number(i));
        // Each element gets its own rendered bitmap; a reference to the same object from a tag
        // renders another one.
        const Thumbnail thumbnail = rendered_element(element->oe_Object);
        add_group(screen, index.get(), nullptr, thumbnail.bitmap, thumbnail.image, 0,
                  [&] { inspect_element(screen, element); });
    }
}

void inspect_window(QXScreenRec* screen, const QXWindowDesc* window)
{
    if (window == nullptr) {
        add_warning(screen, "No window in file");
        return;
    }
    add_number(screen, "fw_Width", window->fw_Width);
    add_number(screen, "fw_Height", window->fw_Height);
    // The first two keep the closing parenthesis they have always lacked.
    static const char* const kTypes[] = {"Main type 1 (left & right borders are window height",
                                         "Main type 2 (top & bottom borders are window width",
                                         "Overlay", "Central", "Popup"};
    const int32_t type = window->fw_Type;
    // kTypes starts at QXWindowMain1, hence type - 1. A type outside the range adds no fw_Type
    // leaf at all.
    if (type >= QXWindowMain1 && type <= QXWindowPopup)
        add_leaf(screen, kTypes[type - 1], "fw_Type");
    // The border values are shown only for the two main types.
    if (type == QXWindowMain1 || type == QXWindowMain2) {
        add_number(screen, "fw_BorderLeft", window->fw_BorderLeft);
        add_number(screen, "fw_BorderRight", window->fw_BorderRight);
        add_number(screen, "fw_BorderTop", window->fw_BorderTop);
        add_number(screen, "fw_BorderBottom", window->fw_BorderBottom);
    }
    add_number(screen, "fw_GroupNumber", window->fw_GroupNumber);
    add_number(screen, "fw_WindowFlags", window->fw_WindowFlags);
    add_group(screen, "", "fw_Windowtags", nullptr, nullptr, 0,
              [&] { trennic::InspectTagList(screen, window->fw_Windowtags); });
}

// ---- Tag lists -------------------------------------------------------------------------

QXScreenFile* file_of(QXScreenRec* screen)
{
    return screen->sc_File;
}

void inspect_data_tag(QXScreenRec* screen, uintptr_t data)
{
    // sc_File is not NULL here: InspectTagList checks it before any tag value is read.
    const QXScreenTable* table = file_of(screen)->sf_TagData;
    for (int32_t i = 0; i < count_of(table); ++i) {
        const QXTagDataRec* record = entry_of<QXTagDataRec>(table, i);
        // The tag holds the data pointer itself, so the record is found by comparing td_Data; the
        // first match is shown with its table index.
        if (record != nullptr && reinterpret_cast<uintptr_t>(record->td_Data) == data) {
            inspect_tag_data(screen, i, record);
            return;
        }
    }
    // No record of the DATA table carries this pointer.
    add_warning(screen, "Could not find tag data in file");
}

void inspect_object_tag(QXScreenRec* screen, uintptr_t data)
{
    // A zero object is shown as the number 0, with no label and no lookup.
    if (data == 0) {
        add_number(screen, nullptr, 0);
        return;
    }
    const QXScreenTable* table = file_of(screen)->sf_Elements;
    for (int32_t i = 0; i < count_of(table); ++i) {
        const QXScreenElement* element = entry_of<QXScreenElement>(table, i);
        // Elements are matched by the address of their object.
        if (element == nullptr || reinterpret_cast<uintptr_t>(element->oe_Object) != data)
            continue;
        const EntryText index("[%ld]", number(i));
        // A new rendering for this node, so every node owns the bitmap it frees.
        const Thumbnail thumbnail = rendered_element(element->oe_Object);
        trennic::AddInspectorNode(screen, index.get(), nullptr, thumbnail.bitmap, thumbnail.image,
                                  0, 0);
        return;
    }
    add_warning(screen, "Could not find tag data in file");
}

// The value of a tag read by its map number.
void inspect_tag_value(QXScreenRec* screen, int32_t map, uintptr_t data)
{
    switch (map) {
    case QXTagMapGeneric:
        // The tag's value is shown as a 32-bit signed number.
        add_number(screen, nullptr, static_cast<int32_t>(data));
        break;
    case QXTagMapString:
        // The value is the string's address; NULL shows as an empty leaf.
        add_leaf(screen, reinterpret_cast<const char*>(data));
        break;
    case QXTagMapFont:
        // The value points at a font record; NULL gives the warning from inspect_font.
        inspect_font(screen, reinterpret_cast<const QXScreenFont*>(data));
        break;
    case QXTagMapPicture: {
        const auto* picture = reinterpret_cast<const BitMap*>(data);
        if (picture == nullptr) {
            add_warning(screen, "No picture");
            break;
        }
        const Thumbnail thumbnail = picture_copy(picture);
        trennic::AddInspectorNode(screen, "", nullptr, thumbnail.bitmap, thumbnail.image, 0, 0);
        break;
    }
    case QXTagMapData:
        inspect_data_tag(screen, data);
        break;
    case QXTagMapObject:
        inspect_object_tag(screen, data);
        break;
    default:
        // A map number outside the six known ones: the value is not read.
        add_number(screen, "Unknown map", map, 1);
        break;
    }
}

void inspect_mapped_tag(QXScreenRec* screen, const TagItem* item, uint8_t file_map)
{
    const auto id = static_cast<uint32_t>(item->ti_Tag);
    const auto hex = static_cast<unsigned long>(id);
    // An id the tag table does not name gets a warning and its value is not read.
    const char* name = QX_TagNameFromID(id);
    if (name == nullptr) {
        add_warning(screen, EntryText("%lx (unknown tag)", hex).get());
        return;
    }
    const uint8_t stored = QX_MapNameFromID(id);
    // A tag the table knows but gives no map to is shown by id and name only.
    if (stored == kMapEnd) {
        add_leaf(screen, EntryText("%lx (%s)", hex, name).get());
        return;
    }
    // When the file's map and the table's map differ, the value is not read under either of them.
    if (stored != file_map) {
        add_warning(screen, EntryText("%lx (%s) Different maps (file = %s, stored = %s)", hex, name,
                                      map_name(file_map), map_name(stored))
                                .get());
        return;
    }
    const EntryText title("%lx (%s) (map = %s)", hex, name, map_name(file_map));
    // The group shows the id in hex, the tag's name and the map, with the value read by that map
    // inside it.
    add_group(screen, title.get(), [&] { inspect_tag_value(screen, file_map, item->ti_Data); });
}

}

namespace trennic {

QXInspectorNode* AddInspectorNode(QXScreenRec* screen, const char* text, const char* label,
                                  BitMap* bitmap, Object* image, int32_t warning,
                                  int32_t group) noexcept
{
    // Without a screen or its pool nothing can be allocated, so the call fails and the thumbnail
    // is freed below.
    Pool* pool = screen != nullptr ? screen->sc_NodePool : nullptr;
    auto* node = static_cast<QXInspectorNode*>(
        pool != nullptr ? AllocVecPooled(pool, sizeof(QXInspectorNode)) : nullptr);
    // The text is copied only once the node exists; NULL text is copied as "".
    char* text_copy = node != nullptr ? pool_copy(pool, shown(text)) : nullptr;
    // A label is copied only when there is one and the text copy succeeded.
    char* label_copy = text_copy != nullptr && label != nullptr ? pool_copy(pool, label) : nullptr;
    // Any of the three allocations failing undoes the others, so no half-made node stays in the
    // pool.
    if (text_copy == nullptr || (label != nullptr && label_copy == nullptr)) {
        // The thumbnail was made for this node alone.
        DisposeObject(image);
        FreeBitMap(bitmap);
        if (text_copy != nullptr)
            FreeVecPooled(pool, text_copy);
        if (node != nullptr)
            FreeVecPooled(pool, node);
        return nullptr;
    }
    *node = QXInspectorNode{
        {nullptr, nullptr, nullptr}, group, text_copy, label_copy, image, bitmap, warning};
    // Linked at the place held in g_place, which must be set before the first call of a build.
    link_node(screen, node);
    // The next node under the same parent goes behind this one; add_group replaces the whole place
    // after a group's children.
    g_place.position = reinterpret_cast<uintptr_t>(node);
    return node;
}

void InspectTagList(QXScreenRec* screen, TagItem* list) noexcept
{
    // A list from a screen without a loaded file is not shown.
    if (screen == nullptr || screen->sc_File == nullptr || list == nullptr)
        return;
    const QXScreenFile* file = screen->sc_File;
    // The map array is found through the list's own slot in sf_TagLists, so a list that is not in
    // that table, such as an element's or window's list held elsewhere, has none.
    const uint8_t* maps = map_array_of(file, index_in(file->sf_TagLists, list));
    TagItem* cursor = list;
    // Without a usable map array every tag is listed by id and name and no value is read.
    if (maps == nullptr || *maps == kMapEnd) {
        // NextTagItem advances cursor and gives NULL at the end of the list.
        while (const TagItem* item = NextTagItem(&cursor)) {
            const auto id = static_cast<uint32_t>(item->ti_Tag);
            const char* name = QX_TagNameFromID(id);
            const auto hex = static_cast<unsigned long>(id);
            const EntryText text = name != nullptr ? EntryText("%lx (%s)", hex, name)
                                                   : EntryText("%lx (unknown tag)", hex);
            add_leaf(screen, text.get());
        }
        return;
    }
    // A list that ends before its map array ends the walk too.
    for (; *maps != kMapEnd; ++maps) {
        // Map entry n describes the n-th item that NextTagItem yields; items past the map array's
        // end are not shown.
        const TagItem* item = NextTagItem(&cursor);
        if (item == nullptr)
            break;
        inspect_mapped_tag(screen, item, *maps);
    }
}

// Reads both gadget and image geometry from the object; a positive gadget size wins, otherwise a
// positive image size, else there is nothing to draw.
BitMap* RenderElementBitMap(Object* object) noexcept
{
    if (object == nullptr)
        return nullptr;
    // Zeroed so that attributes the object does not answer count as size zero.
    uintptr_t gadget[4] = {};
    GetAttr(GA_Left, object, &gadget[0]);
    GetAttr(GA_Top, object, &gadget[1]);
    GetAttr(GA_Width, object, &gadget[2]);
    GetAttr(GA_Height, object, &gadget[3]);
    uintptr_t image[4] = {};
    GetAttr(IA_Left, object, &image[0]);
    GetAttr(IA_Top, object, &image[1]);
    GetAttr(IA_Width, object, &image[2]);
    GetAttr(IA_Height, object, &image[3]);
    const auto as_int = [](uintptr_t value) { return static_cast<int32_t>(value); };
    // Image attributes read back as their low 16 bits.
    const auto as_short = [](uintptr_t value) { return static_cast<int16_t>(value); };
    // Both sides must be at least 1 as 32-bit values.
    const bool is_gadget = as_int(gadget[2]) >= 1 && as_int(gadget[3]) >= 1;
    // Read as signed 16-bit values: a stored 0xFFFF reads as -1, which is not a drawable size.
    const bool is_image = as_short(image[2]) >= 1 && as_short(image[3]) >= 1;
    if (!is_gadget && !is_image)
        return nullptr;
    const int32_t width = is_gadget ? as_int(gadget[2]) : as_short(image[2]);
    const int32_t height = is_gadget ? as_int(gadget[3]) : as_short(image[3]);
    BitMap* bitmap = AllocBitMap(width, height, nullptr);
    RastPort* port = bitmap != nullptr ? AllocBitMapRastPort(bitmap) : nullptr;
    // Also taken when the bitmap itself could not be made; the caller then gets NULL.
    if (port == nullptr) {
        FreeBitMap(bitmap);
        return nullptr;
    }
    const uint32_t left_tag = is_gadget ? GA_Left : IA_Left;
    const uint32_t top_tag = is_gadget ? GA_Top : IA_Top;
    const TagItem origin[] = {{left_tag, 0}, {top_tag, 0}, {TagEnd, 0}};
    // The object is moved to (0, 0) so it draws into the top left of the new bitmap.
    SetAttrsA(object, nullptr, origin);
    EraseRect(port, 0, 0, width + 1, height + 1);
    if (is_gadget) {
        GadgetContext context{};
        // A gadget renders through a context that names a window and the bitmap's rastport.
        context.gc_Window = GetFirstWindow();
        context.gc_RPort = port;
        gpRender render{GM_RENDER, &context, port, GREDRAW_REDRAW};
        DoMethodA(object, reinterpret_cast<Msg*>(&render));
    } else {
        ImageDrawMsg draw{IM_DRAW, port, 0, 0, 0, 0, 0, 0};
        DoMethodA(object, reinterpret_cast<Msg*>(&draw));
    }
    // The saved position is put back; image coordinates are sign-extended from their 16 bits
    // first.
    const uintptr_t left = is_gadget ? gadget[0] : static_cast<uintptr_t>(as_short(image[0]));
    const uintptr_t top = is_gadget ? gadget[1] : static_cast<uintptr_t>(as_short(image[1]));
    const TagItem back[] = {{left_tag, left}, {top_tag, top}, {TagEnd, 0}};
    SetAttrsA(object, nullptr, back);
    // Only the rastport is freed here; the bitmap goes to the caller, who owns it.
    FreeBitMapRastPort(port);
    return bitmap;
}

void FreeInspectorNodes(QXScreenRec* screen) noexcept
{
    if (screen == nullptr)
        return;
    // Without a pool the nodes are not given back to it, but the thumbnails are still freed.
    Pool* pool = screen->sc_NodePool;
    // Depth first: children before their parent, each freed after its links are read.
    TreeNode* node = screen->sc_Inspector.tr_First;
    while (node != nullptr) {
        if (node->tn_FirstChild != nullptr) {
            TreeNode* child = node->tn_FirstChild;
            node->tn_FirstChild = nullptr;
            node = child;
            continue;
        }
        // Read before the node is freed; a top-level node's parent is NULL, so the walk ends after
        // the last of them.
        TreeNode* next = node->tn_NextSibling != nullptr ? node->tn_NextSibling : node->tn_Parent;
        auto* entry = reinterpret_cast<QXInspectorNode*>(node);
        DisposeObject(entry->in_Image);
        FreeBitMap(entry->in_BitMap);
        if (pool != nullptr) {
            FreeVecPooled(pool, entry->in_Text);
            if (entry->in_Label != nullptr)
                FreeVecPooled(pool, entry->in_Label);
            FreeVecPooled(pool, entry);
        }
        node = next;
    }
    // The tree header is reset, so the tree is empty even when nodes were not freed.
    NewTree(&screen->sc_Inspector);
}

void BuildInspector(QXScreenRec* screen) noexcept
{
    if (screen == nullptr)
        return;
    // The old tree goes first, even when there is no new file or pool to build from.
    FreeInspectorNodes(screen);
    const QXScreenFile* file = screen->sc_File;
    if (file == nullptr || screen->sc_NodePool == nullptr)
        return;
    // The first chunk group goes to the head of the empty top level.
    g_place = BuildPlace{nullptr, kFirst};
    // Nine top-level groups in this fixed order, one per chunk, each holding what its inspect
    // function adds.
    add_group(screen, "HEAD", [&] { inspect_header(screen, file->sf_Header); });
    add_group(screen, "STRS", [&] { inspect_strings(screen, file->sf_Strings); });
    add_group(screen, "FONT", [&] { inspect_fonts(screen, file->sf_Fonts); });
    add_group(screen, "PICS", [&] { inspect_pictures(screen, file->sf_Pictures); });
    add_group(screen, "DATA", [&] { inspect_tag_data_table(screen, file->sf_TagData); });
    add_group(screen, "TAGS", [&] { inspect_tag_lists(screen, file); });
    add_group(screen, "MAPS", [&] { inspect_maps(screen, file->sf_Maps); });
    add_group(screen, "ELEM", [&] { inspect_elements(screen, file->sf_Elements); });
    add_group(screen, "WIND", [&] { inspect_window(screen, file->sf_Window); });
    // Leaves the shared place at its starting state for the next build.
    g_place = BuildPlace{nullptr, kFirst};
}

}
