// The text images: "texticlass" draws formatted text in its box, "labeliclass" a text
// whose '_' marks a keyboard shortcut and which sizes itself to its text, and
// "frtexticlass" a frame image with a title set into its top edge.

#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/frame_images.h"
#include "gui/classes/image_classes_internal.h"
#include "osmark/fonts.h"
#include "osmark/formatted_text.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "osmark/windows.h"

#include <cstring>
#include <new>
#include <string>

namespace {

using osmark::ImageInstance;
using osmark::word_value;

// Pen for the light copy of engraved disabled text, drawn one pixel right and down under the
// kDisabledShadow copy; draw_framed uses the same pair.
constexpr Colour kDisabledLight = 0x80000014;
constexpr Colour kDisabledShadow = 0x80000011;
// Escape character that starts a two-character style code (b, i, s, u, n) in label text, read by
// underlined.
constexpr char kEscape = 0x1B;

// True for the three disabled states; selected or indeterminate alone does not count.
bool disabled(uintptr_t state)
{
    return state == ImageStateDisabled || state == ImageStateDisabledSelected ||
           state == ImageStateDisabledIndeterminate;
}

// Reads the image's data as a C string, which may be null; each class checks for null before
// drawing.
const char* text_of(const ImageInstance& image)
{
    return static_cast<const char*>(image.data);
}

// A font that an image uses: given by the caller (IA_Font) or opened from a TextAttr and
// then the image's to close.
struct ImageFont {
    // Null only when no font was given; height then reports 0.
    TextFont* font;
    // True only after open succeeded; then release closes the font. A font passed through give is
    // never closed here.
    bool owned;

    // Clearing owned stops a second release, such as OM_DISPOSE after give, from closing the same
    // font twice.
    void release()
    {
        if (owned)
            CloseFont(font);
        owned = false;
    }
    // Closes a font this struct opened before taking the caller's font, which stays the caller's
    // to close.
    void give(TextFont* given)
    {
        release();
        font = given;
    }
    // A font that cannot be opened leaves the one in use.
    void open(const TextAttr* attributes)
    {
        TextFont* opened = OpenFont(attributes);
        if (opened == nullptr)
            return;
        // The old font is released only after the new one opened, so a failed open changes
        // nothing.
        release();
        font = opened;
        owned = true;
    }
    // Line height used by draw_framed and framed_frame_box; 0 without a font, so the title then
    // adds no height.
    uint16_t height() const { return font != nullptr ? font->tf_YSize : 0; }
};

// The port's font while an image draws or measures with its own.
class FontSwap {
public:
    // Saves the port's current font; a null font leaves the port's font in use, and the destructor
    // puts the saved font back on every return path.
    FontSwap(RastPort* port, TextFont* font) : m_port(port), m_saved(GetFont(port))
    {
        if (font != nullptr)
            SetFont(port, font);
    }
    ~FontSwap() { SetFont(m_port, m_saved); }
    FontSwap(const FontSwap&) = delete;
    FontSwap& operator=(const FontSwap&) = delete;

private:
    RastPort* m_port;
    TextFont* m_saved;
};

// What both text classes keep of their text's look, with the tags that set it.
struct TextStyle {
    uint32_t justification;
    int32_t mode;
    // Starts as the system font, not owned, in both classes' OM_NEW defaults.
    ImageFont font;
};

// One tag of the style; false for a tag that is not one.
bool apply_style_tag(TextStyle& style, const TagItem& item)
{
    // Tags are applied in list order, so with both IA_Font and IA_TextAttr the later one decides
    // the font.
    const uintptr_t data = item.ti_Data;
    switch (item.ti_Tag) {
    case IA_Mode:
        style.mode = word_value(data);
        return true;
    case IA_Font:
        style.font.give(reinterpret_cast<TextFont*>(data));
        return true;
    case IA_TextAttr:
        style.font.open(reinterpret_cast<const TextAttr*>(data));
        return true;
    case IA_Justification:
        style.justification = static_cast<uint32_t>(data);
        return true;
    default:
        return false;
    }
}

// The value of a style attribute; false for an attribute that is not one.
bool style_attribute(const TextStyle& style, uintptr_t attribute, uintptr_t& value)
{
    // IA_TextAttr is write-only here: it is not matched, so OM_GET passes it on to the superclass.
    // A negative mode is read back as its 32-bit pattern.
    switch (attribute) {
    case IA_Mode:
        value = static_cast<uint32_t>(style.mode);
        return true;
    case IA_Font:
        value = reinterpret_cast<uintptr_t>(style.font.font);
        return true;
    case IA_Justification:
        value = style.justification;
        return true;
    default:
        return false;
    }
}

// ---- texticlass ------------------------------------------------------------------------

struct TextImageInstance {
    // Either 0 or FT_CLIP, so it can be ORed straight into the FText flags.
    uint32_t clip;
    // ColourNone means no background fill.
    Colour fill;
    TextStyle style;
};

TextImageInstance* text_instance(Class* cl, Object* object)
{
    return static_cast<TextImageInstance*>(INST_DATA(cl, object));
}

// met becomes true for any tag of this class or the style; the continue skips unknown tags, so met
// stays false when none matched.
bool apply_text_tags(TextImageInstance& text, TagItem* tags)
{
    bool met = false;
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag == IA_FillPen)
            text.fill = static_cast<Colour>(item->ti_Data);
        else if (item->ti_Tag == IA_Clipped)
            text.clip = item->ti_Data != 0 ? FT_CLIP : 0;
        else if (!apply_style_tag(text.style, *item))
            continue;
        met = true;
    }
    return met;
}

void draw_text(const TextImageInstance& text, const ImageInstance& image,
               const ImageDrawMsg& message)
{
    RastPort* port = message.imd_RPort;
    if (port == nullptr)
        return;
    // An empty or inverted box draws nothing, not even the fill.
    const RectangleBox box = osmark::rectangle_of(osmark::draw_box(image, message));
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return;
    // The fill is drawn before the text check, so a fill pen with no text still paints the box.
    if (text.fill != ColourNone)
        RectFill(port, &box, text.fill);
    const char* string = text_of(image);
    if (string == nullptr)
        return;
    // Restores the port's font when draw_text returns, whichever branch it takes.
    const FontSwap font(port, text.style.font.font);
    const auto length = static_cast<uint32_t>(std::strlen(string));
    // Clipped text wraps its long lines at white space.
    const uint32_t flags = text.style.justification | text.clip | FT_KEEPDRAWMODE | FT_WRAP;
    // Engraving depends on the look: GetBaseLook maps 23 to 20, which engraves, but 40 and above
    // (45 maps to 40) draw disabled text in the normal pens.
    if (disabled(message.imd_State) && GetBaseLook(word_value(message.imd_Look)) != 40) {
        // Engraved: a light copy one pixel right and down under a shadow copy.
        SetDrMd(port, DrawModeTransparent);
        SetAPen(port, kDisabledLight);
        // Both corners move one pixel right and down, so the light copy keeps the same width and
        // wrapping as the shadow copy.
        const RectangleBox moved{box.x0 + 1, box.y0 + 1, osmark::add_coordinates(box.x1, 1),
                                 osmark::add_coordinates(box.y1, 1)};
        FText(port, string, length, &moved, flags);
        SetAPen(port, kDisabledShadow);
        FText(port, string, length, &box, flags);
        return;
    }
    // In the normal path the style's draw mode and the image's own foreground and background pens
    // apply.
    SetDrMd(port, text.style.mode);
    SetAPen(port, image.foreground);
    SetBPen(port, image.background);
    FText(port, string, length, &box, flags);
}

uintptr_t get_text_attribute(Class* cl, Object* object, Msg* message)
{
    const TextImageInstance& text = *text_instance(cl, object);
    auto* get = reinterpret_cast<GetAttrMsg*>(message);
    uintptr_t value = 0;
    // IA_SupportsDisable answers 1 without writing to gm_Storage.
    if (get->gm_AttrID == IA_SupportsDisable)
        return 1;
    if (get->gm_AttrID == IA_FillPen)
        value = text.fill;
    else if (get->gm_AttrID == IA_Clipped)
        value = text.clip;
    else if (!style_attribute(text.style, get->gm_AttrID, value))
        return DoSuperMethodA(cl, object, message);
    // A null gm_Storage is tolerated; the attribute still counts as known.
    if (get->gm_Storage != nullptr)
        *get->gm_Storage = value;
    return 1;
}

uintptr_t dispatch_text_image(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<TextImageInstance>(
            cl, object, message, [](TextImageInstance& text, TagItem* tags) {
                // Defaults: no clipping, no fill, vertically centred text in transparent mode,
                // with the system font not owned. Tags then override them.
                text = TextImageInstance{
                    0, ColourNone, {FT_VCENTRE, DrawModeTransparent, {GetSystemFont(), false}}};
                apply_text_tags(text, tags);
            });
    case OM_DISPOSE:
        // An owned font is closed before the superclass frees the instance that holds it.
        text_instance(cl, object)->style.font.release();
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
    case OM_UPDATE: {
        const uintptr_t result = DoSuperMethodA(cl, object, message);
        const bool met = apply_text_tags(*text_instance(cl, object),
                                         reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        // As in sysiclass, 1 is added to the superclass result when any tag of this class was met.
        return result + (met ? 1 : 0);
    }
    case OM_GET:
        return get_text_attribute(cl, object, message);
    case IM_DRAW:
    case IM_DRAWFRAME:
        draw_text(*text_instance(cl, object), *osmark::image_instance(object),
                  *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- labeliclass -----------------------------------------------------------------------

struct LabelImageInstance {
    int32_t shortcut; // the character after the first '_', 0 without one
};

LabelImageInstance* label_instance(Class* cl, Object* object)
{
    return static_cast<LabelImageInstance*>(INST_DATA(cl, object));
}

// The character after the first '_' that is not the text's last character.
int32_t shortcut_of(const char* text)
{
    // A null text, a text without '_', or a text ending in '_' gives 0. For "Save _As" the result
    // is 'A', read as unsigned so characters above 127 stay positive.
    if (text == nullptr)
        return 0;
    const char* mark = std::strchr(text, '_');
    if (mark == nullptr || mark[1] == '\0')
        return 0;
    return static_cast<unsigned char>(mark[1]);
}

// The text as drawn: the first '_' dropped and the character after it underlined by
// escape codes, the styles that were on before it switched on again after it.
std::string underlined(const char* text)
{
    // Worked case: "_File" becomes ESC u F ESC n then "ile". With bold switched on earlier, as in
    // ESC b "O_pen", the result is ESC b "O" ESC u "p" ESC n ESC b "en".
    const char* mark = std::strchr(text, '_');
    if (mark == nullptr)
        return text;
    std::string copy(text, mark);
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    // Only the codes before the '_' are tracked. The bound i + 1 ignores a trailing escape with no
    // code after it, and 'n' resets all four styles.
    for (size_t i = 0; i + 1 < copy.size(); ++i) {
        if (copy[i] != kEscape)
            continue;
        switch (copy[++i]) {
        case 'b':
            bold = true;
            break;
        case 'i':
            italic = true;
            break;
        case 's':
            strike = true;
            break;
        case 'u':
            underline = true;
            break;
        case 'n':
            bold = italic = strike = underline = false;
            break;
        default:
            break;
        }
    }
    // A '_' at the very end is dropped and nothing is underlined.
    if (mark[1] == '\0')
        return copy;
    // With underline already on, the character is copied without codes, because ESC n would end an
    // underline the text wants to keep.
    if (underline) {
        copy += mark[1];
    } else {
        // ESC n switches off every style, so bold, italic and strike are switched back on
        // afterwards to keep the rest of the text styled.
        copy += {kEscape, 'u', mark[1], kEscape, 'n'};
        if (bold)
            copy += {kEscape, 'b'};
        if (italic)
            copy += {kEscape, 'i'};
        if (strike)
            copy += {kEscape, 's'};
    }
    // The rest is copied as it stands, so any later '_' is shown as written.
    copy += mark + 2;
    return copy;
}

// The size of the text without its first '_', plus 6 pixels of width.
void measure_label(Class* cl, Object* object, RastPort* port)
{
    // Without text or a port the size is set to 0 by 0, with no 6 added. Only the first '_' is
    // erased, matching underlined.
    const char* text = text_of(*osmark::image_instance(object));
    int32_t extent[2] = {0, 0};
    if (text != nullptr && port != nullptr) {
        std::string shown(text);
        if (const size_t mark = shown.find('_'); mark != std::string::npos)
            shown.erase(mark, 1);
        uintptr_t font = 0;
        // Reads the font through OM_GET, so it is whatever texticlass's style holds after its tags
        // were applied.
        GetAttr(IA_Font, object, &font);
        const FontSwap swap(port, reinterpret_cast<TextFont*>(font));
        FTextExtent(port, shown.c_str(), static_cast<uint32_t>(shown.size()), extent, 0);
        extent[0] += 6;
    }
    // The measured width and height are cut to 16 bits and set as the superclass's size.
    osmark::set_super_size(cl, object, static_cast<uint16_t>(extent[0]),
                           static_cast<uint16_t>(extent[1]));
}

// Returns true when the size may change: a new IA_Data text also updates the shortcut, and IA_Font
// only marks a remeasure.
bool apply_label_tags(Class* cl, Object* object, TagItem* tags)
{
    bool met = false;
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag == IA_Data) {
            label_instance(cl, object)->shortcut =
                shortcut_of(reinterpret_cast<const char*>(item->ti_Data));
            met = true;
        } else if (item->ti_Tag == IA_Font) {
            met = true; // texticlass keeps the font; the size changes with it
        }
    }
    return met;
}

void draw_label(Class* cl, Object* object, Msg* message)
{
    ImageInstance& image = *osmark::image_instance(object);
    // Without text the superclass draws as usual, so a fill pen still paints.
    const char* text = text_of(image);
    if (text == nullptr) {
        DoSuperMethodA(cl, object, message);
        return;
    }
    try {
        std::string copy = underlined(text);
        // texticlass draws from image.data, so the data points at the underlined copy only for the
        // super call. The copy lives until the end of the try block.
        image.data = copy.data();
        DoSuperMethodA(cl, object, message);
        image.data = const_cast<char*>(text);
    } catch (const std::bad_alloc&) {
        // If underlined cannot allocate, the original pointer is restored and nothing is drawn.
        image.data = const_cast<char*>(text);
    }
}

uintptr_t dispatch_label_image(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<LabelImageInstance>(
            cl, object, message, [cl](Object* image, LabelImageInstance&, TagItem* tags) {
                // Applies the label's tags, then sizes the new image to its text using the rast
                // port from __GetRastPort.
                apply_label_tags(cl, image, tags);
                measure_label(cl, image, __GetRastPort());
            });
    case OM_SET:
    case OM_UPDATE: {
        const uintptr_t result = DoSuperMethodA(cl, object, message);
        const auto* set = reinterpret_cast<SetMsg*>(message);
        // Without IA_Data or IA_Font the size is left alone and the superclass result returned as
        // is.
        if (!apply_label_tags(cl, object, set->sm_AttrList))
            return result;
        // Measures with the port of the GadgetInfo context when there is one, and otherwise with
        // the one from __GetRastPort.
        RastPort* port = set->sm_Context != nullptr && set->sm_Context->gc_RPort != nullptr
                             ? set->sm_Context->gc_RPort
                             : __GetRastPort();
        measure_label(cl, object, port);
        return result + 1;
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        if (get->gm_AttrID != IA_Underscore)
            return DoSuperMethodA(cl, object, message);
        // IA_Underscore is read from the shortcut computed when the text was set, not from the
        // current text.
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = static_cast<uint32_t>(label_instance(cl, object)->shortcut);
        return 1;
    }
    case IM_DRAW:
    case IM_DRAWFRAME:
        draw_label(cl, object, message);
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- frtexticlass ----------------------------------------------------------------------

constexpr uint32_t kTitleRight = 0x2;
// The right bit is tested first, so a justification with both bits set puts the title on the
// right.
constexpr uint32_t kTitleCentred = 0x8;

struct FramedTextInstance {
    TextStyle style;
    // Pen of the title text; OM_GET reads it as IA_TextPen.
    Colour text_pen;
};

FramedTextInstance* framed_instance(Class* cl, Object* object)
{
    return static_cast<FramedTextInstance*>(INST_DATA(cl, object));
}

// Same scheme as apply_text_tags: IA_TextPen or a style tag sets met, and any other tag is
// skipped.
bool apply_framed_tags(FramedTextInstance& framed, TagItem* tags)
{
    bool met = false;
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag == IA_TextPen)
            framed.text_pen = static_cast<Colour>(item->ti_Data);
        else if (!apply_style_tag(framed.style, *item))
            continue;
        met = true;
    }
    return met;
}

// The title in the top edge: the frame is drawn half a line lower and shorter, and
// stops at the ends of the title, which is cut with "..." to the frame's width.
void draw_framed(Class* cl, Object* object, ImageDrawMsg& message)
{
    const FramedTextInstance& framed = *framed_instance(cl, object);
    const ImageInstance& image = *osmark::image_instance(object);
    const char* text = text_of(image);
    RastPort* port = message.imd_RPort;
    // Without text or a port the superclass draws the plain frame in the full box.
    if (text == nullptr || port == nullptr) {
        DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&message));
        return;
    }
    uintptr_t fill = ColourNone;
    // The background pen comes from the frame's IA_FillPen; without one a fixed pen is used.
    GetAttr(IA_FillPen, object, &fill);
    SetAPen(port, framed.text_pen);
    SetBPen(port, fill != ColourNone ? static_cast<Colour>(fill) : 0x80000005);
    SetDrMd(port, framed.style.mode);
    const osmark::DrawBox box = osmark::draw_box(image, message);
    const int32_t line = framed.style.font.height();
    RectangleBox title{};
    {
        const FontSwap font(port, framed.style.font.font);
        // pad covers the space drawn before and after the title.
        const int32_t pad = 2 * TextLength(port, " ", 1);
        auto length = static_cast<int32_t>(std::strlen(text));
        bool cut = false;
        // The sum is done in 64 bits, so a very long text plus pad cannot overflow before it is
        // compared.
        if (int64_t{TextLength(port, text, length)} + pad > int64_t{box.width} - 10) {
            // The title must fit in the width less pad and a 10-pixel margin; three characters are
            // dropped to make room for "...". With width 100 and pad 8, TextFit is asked for 82
            // pixels.
            length = TextFit(port, text, length, box.width - pad - 10) - 3;
            cut = true;
        }
        // When fewer than three characters fit, length goes negative and the frame is drawn
        // without a title.
        if (length < 0) {
            DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&message));
            return;
        }
        const int32_t width =
            TextLength(port, text, length) + pad + (cut ? TextLength(port, "...", 3) : 0);
        // Worked case: box.x 0, box.width 100, title width 40 gives left 55 on the right, 30
        // centred, and 5 otherwise.
        const int32_t left =
            (framed.style.justification & kTitleRight) != 0     ? box.x + box.width - width - 5
            : (framed.style.justification & kTitleCentred) != 0 ? box.x + (box.width - width) / 2
                                                                : box.x + 5;
        Move(port, left, box.y);
        Text(port, " ", 1);
        auto title_text = [&] {
            Text(port, text, length);
            if (cut)
                Text(port, "...", 3);
        };
        // Disabled titles (whatever the look) get a light copy one pixel right and down from the
        // pen position after the leading space; then the pen moves back and the normal pass draws
        // in the shadow pen.
        if (disabled(message.imd_State)) {
            int32_t pen[2] = {0, 0};
            GetPenPos(port, pen);
            SetAPen(port, kDisabledLight);
            Move(port, pen[0] + 1, pen[1] + 1);
            title_text();
            Move(port, pen[0], pen[1]);
            SetAPen(port, kDisabledShadow);
        }
        title_text();
        Text(port, " ", 1);
        // The rectangle spans the title's full width, spaces included, and one line of height from
        // the box's top edge.
        title = RectangleBox{left, box.y, left + width, box.y + line};
    }
    // The clip from the title rectangle is in place only for the lowered frame draw below and is
    // popped right after it.
    PushClipRect(port, &title, 5);
    // The frame starts half a line lower and is half a line shorter: with a 14-pixel line, y moves
    // down 7 and the height shrinks by 7. The message is always IM_DRAWFRAME, with the box's own
    // width.
    ImageDrawMsg lowered = {
        IM_DRAWFRAME,      port,
        message.imd_X,     osmark::add_coordinates(word_value(message.imd_Y), line / 2),
        message.imd_State, message.imd_Look,
        box.width,         osmark::add_coordinates(box.height, -(line / 2))};
    DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&lowered));
    PopClipRegion(port);
}

uintptr_t framed_frame_box(Class* cl, Object* object, Msg* message)
{
    const uintptr_t result = DoSuperMethodA(cl, object, message);
    const auto* box = reinterpret_cast<ImageFrameBoxMsg*>(message);
    // Only a successful superclass result with a title present is adjusted.
    if (result == 0 || text_of(*osmark::image_instance(object)) == nullptr)
        return result;
    const int32_t line = framed_instance(cl, object)->style.font.height();
    SizeBox* frame = box->imf_FrameBox;
    // The top moves up by a full line (14 pixels for a 14-pixel font), and the height grows by the
    // same amount unless bit 1 of imf_Flags is set.
    frame->sb_Top = osmark::add_coordinates(frame->sb_Top, -line);
    if ((box->imf_Flags & 1) == 0)
        frame->sb_Height = osmark::add_coordinates(frame->sb_Height, line);
    return 1;
}

uintptr_t dispatch_framed_text(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<FramedTextInstance>(
            cl, object, message, [](FramedTextInstance& framed, TagItem* tags) {
                // Defaults: a fixed justification and text pen, transparent mode, and the system
                // font not owned; tags then override them.
                framed = FramedTextInstance{{0x5C, DrawModeTransparent, {GetSystemFont(), false}},
                                            0x80000008};
                apply_framed_tags(framed, tags);
            });
    case OM_DISPOSE:
        // An owned font is closed before the superclass frees the instance.
        framed_instance(cl, object)->style.font.release();
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
        // Only OM_SET applies this class's tags, and it always returns 0; OM_UPDATE falls to the
        // default case.
        DoSuperMethodA(cl, object, message);
        apply_framed_tags(*framed_instance(cl, object),
                          reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case OM_GET: {
        const FramedTextInstance& framed = *framed_instance(cl, object);
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        // Preset to the text pen, so IA_TextPen needs no branch of its own; style_attribute
        // overwrites the value for style attributes.
        uintptr_t value = framed.text_pen;
        if (get->gm_AttrID != IA_TextPen && !style_attribute(framed.style, get->gm_AttrID, value))
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = value;
        return 1;
    }
    case IM_DRAW:
    case IM_DRAWFRAME:
        draw_framed(cl, object, *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    case IM_FRAMEBOX:
        // IM_FRAMEBOX makes room for the title above the frame.
        return framed_frame_box(cl, object, message);
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupTextIClass() noexcept
{
    // Registers "texticlass" under "imageclass"; labeliclass builds on it.
    setup_public_class("texticlass", "imageclass", sizeof(TextImageInstance), dispatch_text_image);
}

void SetupLabelIClass() noexcept
{
    // As a subclass of texticlass, labeliclass keeps the text's style and drawing and adds the
    // shortcut and self-sizing.
    setup_public_class("labeliclass", "texticlass", sizeof(LabelImageInstance),
                       dispatch_label_image);
}

void SetupFrTextIClass() noexcept
{
    // Registers "frtexticlass" under "frameiclass", which draws the frame that the title is set
    // into.
    setup_public_class("frtexticlass", "frameiclass", sizeof(FramedTextInstance),
                       dispatch_framed_text);
}

}
