// Open fonts: the process-wide list of shared TextFont records over platform fonts,
// the system font, rotated fonts on TrueType faces, style variants, measuring and the
// enumeration of the platform's fonts.

#include "osmark/fonts.h"

#include "core/runtime/make_error.h"
#include "fonts_internal.h"
#include "graphics_internal.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/locale.h"
#include "osmark/memory.h"

#include <cstring>
#include <strings.h>

namespace {

// The open fonts, shared by name, size and style, and the system font among them. Used
// on the GUI thread, where everything that draws text with them runs; nothing takes a
// lock.
struct OpenFonts {
    List* list;
};

OpenFonts& open_fonts()
{
    constinit static OpenFonts fonts{nullptr};
    return fonts;
}

void free_text_font(TextFont* font)
{
    FreeStr(font->tf_Node.ln_Name);
    if (font->tf_Font != nullptr)
        DeleteObject(font->tf_Font);
    FreeVec(font);
}

void close_all_fonts()
{
    OpenFonts& fonts = open_fonts();
    if (fonts.list == nullptr)
        return;
    while (Node* node = RemHead(fonts.list))
        free_text_font(reinterpret_cast<TextFont*>(node));
    FreeVec(fonts.list);
    fonts.list = nullptr;
}

TextFont* new_text_font(HFONT handle)
{
    auto* font = static_cast<TextFont*>(AllocVec(sizeof(TextFont)));
    if (font == nullptr)
        return nullptr;
    std::memset(font, 0, sizeof(TextFont));
    font->tf_Font = handle;
    AddTail(open_fonts().list, &font->tf_Node);
    return font;
}

// Fills the record from its platform font; false when the metrics cannot be read.
[[nodiscard]] bool fill_text_font(TextFont* font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return false;
    HGDIOBJ previous = SelectObject(dc, font->tf_Font);
    if (previous == nullptr) {
        DeleteDC(dc);
        return false;
    }
    TEXTMETRICA metrics{};
    const bool measured = GetTextMetricsA(dc, &metrics) != FALSE;
    if (measured) {
        // Heights can come back negative, so the absolute value is kept, e.g. -12 becomes a size
        // of 12.
        font->tf_YSize =
            static_cast<uint16_t>(metrics.tmHeight < 0 ? -metrics.tmHeight : metrics.tmHeight);
        font->tf_Style = (metrics.tmItalic != 0 ? FSF_ITALIC : 0u) |
                         (metrics.tmUnderlined != 0 ? FSF_UNDERLINED : 0u) |
                         (metrics.tmStruckOut != 0 ? FSF_STRIKEOUT : 0u) |
                         (metrics.tmWeight > FW_NORMAL ? FSF_BOLD : 0u);
        // In text metrics a clear pitch bit means fixed pitch.
        font->tf_Flags = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0 ? TFF_FIXEDPITCH : 0u;
        font->tf_AvgWidth = static_cast<uint16_t>(metrics.tmAveCharWidth);
        font->tf_Ascent = static_cast<uint16_t>(metrics.tmAscent);
        font->tf_Overhang = static_cast<uint16_t>(metrics.tmOverhang);
        font->tf_FirstChar = metrics.tmFirstChar;
        font->tf_LastChar = metrics.tmLastChar;
        font->tf_DefaultChar = metrics.tmDefaultChar;
        // Reading the attributes never goes through the rastport, so the two steps are
        // independent; a record whose metrics fail still gets its face name and escapement here.
        font->tf_BreakChar = metrics.tmBreakChar;
        font->tf_Weight = static_cast<uint32_t>(metrics.tmWeight);
        font->tf_CharSet = metrics.tmCharSet;
        font->tf_Family = DecodeFontFamily(metrics.tmPitchAndFamily);
        font->tf_Node.ln_Type = NT_FONT;
    }
    LOGFONTA record{};
    if (GetObjectA(font->tf_Font, sizeof record, &record) != 0) {
        // The length is capped one short of the face buffer, so a name without its terminator
        // still yields at most LF_FACESIZE - 1 characters.
        const size_t length = strnlen(record.lfFaceName, LF_FACESIZE - 1);
        FreeStr(font->tf_Node.ln_Name);
        font->tf_Node.ln_Name = AllocStr(static_cast<uint32_t>(length), record.lfFaceName);
        font->tf_Escapement = record.lfEscapement;
    }
    // The previous object goes back into the context before it is deleted, so the font handle is
    // never left selected in a context being destroyed.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return measured;
}

[[nodiscard]] bool make_font_list()
{
    // Builds the list lazily on first use; a false result means InitialiseFonts could not allocate
    // it, and every caller then gives up with nothing open.
    if (open_fonts().list != nullptr)
        return true;
    InitialiseFonts();
    return open_fonts().list != nullptr;
}

// Two null names match each other, a null and a non-null never do, and otherwise case is ignored,
// so "arial" finds an open "Arial".
bool same_name(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcasecmp(a, b) == 0;
}

bool match_text_font(const TextAttr& attr, const TextFont& font)
{
    // A requested charset of 1 accepts any font charset; fixed pitch is checked only when the
    // request asks for it, and a zero family or TAF_NOFAMILY accepts any family. Size and style
    // must be equal.
    const uint8_t set = TAF_CHARSET_OF(attr.ta_Flags);
    return same_name(font.tf_Node.ln_Name, attr.ta_Name) && (set == 1 || set == font.tf_CharSet) &&
           ((attr.ta_Flags & TAF_FIXEDPITCH) == 0 || (font.tf_Flags & TFF_FIXEDPITCH) != 0) &&
           static_cast<uint16_t>(attr.ta_YSize) == font.tf_YSize &&
           attr.ta_Style == font.tf_Style &&
           ((attr.ta_Flags & TAF_NOFAMILY) != 0 || attr.ta_Family == 0 ||
            attr.ta_Family == font.tf_Family);
}

TextFont* find_open_font(const TextAttr& attr, int32_t escapement)
{
    // The list must already exist; the walk stops at the node whose successor is null, the list's
    // tail sentinel.
    for (Node* node = open_fonts().list->lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ) {
        auto* font = reinterpret_cast<TextFont*>(node);
        // The escapement must match too, so an upright font and the same face at 900 are separate
        // shared records.
        if (node->ln_Type == NT_FONT && font->tf_Escapement == escapement &&
            match_text_font(attr, *font))
            return font;
    }
    return nullptr;
}

// Creates the platform font and lists a new record for it.
TextFont* create_font(const LOGFONTA& record)
{
    HFONT handle = CreateFontIndirectA(&record);
    if (handle == nullptr)
        return nullptr;
    // The record is zeroed and linked at the tail before it is measured, so on failure it has to
    // be unlinked before it is freed, as done below.
    TextFont* font = new_text_font(handle);
    if (font == nullptr) {
        DeleteObject(handle);
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    if (!fill_text_font(font)) {
        Remove(&font->tf_Node);
        free_text_font(font);
        return nullptr;
    }
    // A fresh record starts with one user, the caller; later matches through find_open_font add to
    // this count.
    font->tf_UseCount = 1;
    return font;
}

// The request for the system font's own attributes.
TextAttr system_font_request(const TextFont& system)
{
    TextAttr attr{};
    attr.ta_Name = system.tf_Node.ln_Name;
    // Lets a rotated request for the system font be matched and built like any named request, from
    // the attributes the system font was measured with.
    attr.ta_YSize = static_cast<int16_t>(system.tf_YSize);
    attr.ta_Style = system.tf_Style;
    attr.ta_Flags = system.tf_Flags;
    attr.ta_Family = system.tf_Family;
    return attr;
}

int32_t find_truetype_face(TextAttr* /*attr*/, uint32_t kind, uintptr_t /*argument*/,
                           void* /*user_data*/)
{
    // Any TrueType face ends the walk's interest; the walk's positive result is what
    // choose_truetype_face tests.
    return (kind & FONTKIND_TRUETYPE) != 0 ? 1 : 0;
}

// Text at an angle needs an outline font: the face is looked for in up to four walks,
// and the logical font rebuilt from the first walk that finds a TrueType face.
void choose_truetype_face(LOGFONTA& record, int32_t angle)
{
    // The walks' names must outlive the record, which is rebuilt from one of them.
    char face[LF_FACESIZE];
    std::memcpy(face, record.lfFaceName, sizeof face);
    face[LF_FACESIZE - 1] = '\0';
    TextAttr requested{};
    osmark::graphics::log_font_to_text_attr(record, requested);
    requested.ta_Name = face;
    // Walks in order: the requested face and charset, Arial in the requested charset, Arial in any
    // charset, then any face in any charset.
    TextAttr filters[4] = {requested, requested, requested, requested};
    filters[1].ta_Name = "Arial";
    filters[2].ta_Name = "Arial";
    // Clears the top byte of the flags and sets charset 1, which match_text_font treats as any
    // charset.
    filters[2].ta_Flags = (filters[2].ta_Flags & 0x00FFFFFFu) | TAF_CHARSET(1);
    filters[3].ta_Name = nullptr;
    filters[3].ta_Flags = (filters[3].ta_Flags & 0x00FFFFFFu) | TAF_CHARSET(1);
    for (TextAttr& filter : filters) {
        if (WalkFonts(nullptr, &filter, 0, find_truetype_face, nullptr) > 0) {
            TextAttr chosen = requested;
            chosen.ta_Name = filter.ta_Name;
            // Keeps the requested size and style but takes the face name and top flag byte from
            // the filter that found a face, so the relaxed charset carries into the rebuilt
            // record.
            chosen.ta_Flags = (chosen.ta_Flags & 0x00FFFFFFu) | (filter.ta_Flags & 0xFF000000u);
            osmark::graphics::text_attr_to_log_font(chosen, record);
            record.lfEscapement = angle;
            record.lfOrientation = angle;
            return;
        }
    }
    // With no TrueType face found the font is built upright, yet find_open_font later files it
    // under the requested angle.
    record.lfEscapement = 0;
    record.lfOrientation = 0;
}

}

namespace osmark::graphics {

bool is_system_request(const TextAttr* attr)
{
    // A null request, a null name or the TAF_SYSTEMFONT flag all select the system font.
    return attr == nullptr || attr->ta_Name == nullptr || (attr->ta_Flags & TAF_SYSTEMFONT) != 0;
}

void text_attr_to_log_font(const TextAttr& attr, LOGFONTA& record)
{
    std::memset(&record, 0, sizeof record);
    // The size passes through with its sign, so the platform reads a positive value as cell height
    // and a negative one as character height.
    record.lfHeight = attr.ta_YSize;
    record.lfWeight = (attr.ta_Style & FSF_BOLD) != 0 ? FW_BOLD : FW_NORMAL;
    record.lfItalic = (attr.ta_Style & FSF_ITALIC) != 0 ? 1 : 0;
    record.lfUnderline = (attr.ta_Style & FSF_UNDERLINED) != 0 ? 1 : 0;
    record.lfStrikeOut = (attr.ta_Style & FSF_STRIKEOUT) != 0 ? 1 : 0;
    record.lfCharSet = TAF_CHARSET_OF(attr.ta_Flags);
    record.lfQuality = 1; // draft
    // The low bit set is FIXED_PITCH in the platform's pitch field; the family code comes from
    // EncodeFontFamily.
    record.lfPitchAndFamily = static_cast<BYTE>(EncodeFontFamily(attr.ta_Family) |
                                                ((attr.ta_Flags & TAF_FIXEDPITCH) != 0 ? 1 : 0));
    if (attr.ta_Name != nullptr)
        std::strncpy(record.lfFaceName, attr.ta_Name, LF_FACESIZE - 1);
}

void log_font_to_text_attr(const LOGFONTA& record, TextAttr& attr)
{
    // The name points into the record, so the attribute is only good while that record lives.
    attr.ta_Name = record.lfFaceName;
    attr.ta_YSize = static_cast<int16_t>(record.lfHeight);
    attr.ta_Style = (record.lfWeight > FW_NORMAL ? FSF_BOLD : 0u) |
                    (record.lfItalic != 0 ? FSF_ITALIC : 0u) |
                    (record.lfUnderline != 0 ? FSF_UNDERLINED : 0u) |
                    (record.lfStrikeOut != 0 ? FSF_STRIKEOUT : 0u);
    attr.ta_Flags = ((record.lfPitchAndFamily & 0x03) == FIXED_PITCH ? TAF_FIXEDPITCH : 0u) |
                    TAF_CHARSET(record.lfCharSet);
    attr.ta_Family = DecodeFontFamily(record.lfPitchAndFamily);
}

}

extern "C" {

OSMARK_API uint8_t EncodeFontFamily(uint8_t family) noexcept
{
    static constexpr uint8_t kCodes[] = {0, 48, 32, 16, 64, 80};
    // Values 0 to 5 map onto the platform's family codes and DecodeFontFamily maps them back, e.g.
    // 1 gives 48, which is 0x30, which decodes to 1; any larger value passes through unchanged.
    return family <= 5 ? kCodes[family] : family;
}

OSMARK_API uint8_t DecodeFontFamily(uint8_t pitch_and_family) noexcept
{
    // Only bits 4 to 6 of the pitch-and-family byte are looked at, so pitch bits never change the
    // family; unknown codes give 0.
    switch (pitch_and_family & 0x70) {
    case 0x10:
        return 3;
    case 0x20:
        return 2;
    case 0x30:
        return 1;
    case 0x40:
        return 4;
    case 0x50:
        return 5;
    default:
        return 0;
    }
}

OSMARK_API void InitialiseFonts(void) noexcept
{
    if (open_fonts().list != nullptr)
        return;
    auto* list = static_cast<List*>(AllocVec(sizeof(List)));
    if (list == nullptr)
        return;
    // The exit procedure frees every record, the system font included, and clears the list so a
    // later call can rebuild it.
    AddExitProc(&LibraryExitList, close_all_fonts);
    NewList(list);
    open_fonts().list = list;
    const Locale* locale = GetSystemLocale();
    const uint32_t platform_word = locale != nullptr ? locale->loc_Platform : 0;
    // The locale's platform word picks the stock font: 1 gives DEFAULT_GUI_FONT, 2
    // DEVICE_DEFAULT_FONT, anything else or no locale SYSTEM_FONT.
    const int stock = platform_word == 1   ? DEFAULT_GUI_FONT
                      : platform_word == 2 ? DEVICE_DEFAULT_FONT
                                           : SYSTEM_FONT;
    TextFont* font = new_text_font(static_cast<HFONT>(GetStockObject(stock)));
    if (font == nullptr)
        return;
    // Unmeasured, the system font is still the one to fall back on, with the record's defaults.
    (void)fill_text_font(font);
    // Set here as well because fill_text_font sets the node type only when it measures
    // successfully.
    font->tf_Node.ln_Type = NT_FONT;
    font->tf_Flags |= TFF_SYSTEMFONT;
}

OSMARK_API TextFont* GetSystemFont(void) noexcept
{
    if (!make_font_list())
        return nullptr;
    // Returns the first record carrying TFF_SYSTEMFONT; SetSystemFont keeps at most one flagged.
    for (Node* node = open_fonts().list->lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ) {
        auto* font = reinterpret_cast<TextFont*>(node);
        if ((font->tf_Flags & TFF_SYSTEMFONT) != 0)
            return font;
    }
    return nullptr;
}

OSMARK_API int32_t IsOpenFont(const TextFont* font) noexcept
{
    // Works by identity, walking the list, so a pointer that was closed and freed, or never opened
    // here, gives 0.
    if (open_fonts().list == nullptr || font == nullptr)
        return 0;
    for (Node* node = open_fonts().list->lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ) {
        if (reinterpret_cast<const TextFont*>(node) == font)
            return 1;
    }
    return 0;
}

OSMARK_API void SetSystemFont(TextFont* font) noexcept
{
    if (!make_font_list() || IsOpenFont(font) == 0)
        return;
    // The flag moves rather than being added, and the old system font keeps its use count, so
    // CloseFont may free it once that count drops below one.
    if (TextFont* previous = GetSystemFont(); previous != nullptr)
        previous->tf_Flags &= ~TFF_SYSTEMFONT;
    font->tf_Flags |= TFF_SYSTEMFONT;
}

OSMARK_API TextFont* OpenFont(const TextAttr* attr) noexcept
{
    if (!make_font_list())
        return nullptr;
    if (osmark::graphics::is_system_request(attr))
        return GetSystemFont();
    if (TextFont* shared = find_open_font(*attr, 0); shared != nullptr) {
        ++shared->tf_UseCount;
        return shared;
    }
    LOGFONTA record;
    osmark::graphics::text_attr_to_log_font(*attr, record);
    return create_font(record);
}

OSMARK_API TextFont* OpenRotatedFont(const TextAttr* attr, int32_t escapement) noexcept
{
    // The list is not created here, so before the first OpenFont or GetSystemFont this returns
    // null.
    if (open_fonts().list == nullptr)
        return nullptr;
    // The angle is normalised into 0 to 3599, e.g. -900 gives 2700 and 4500 gives 900.
    int64_t angle = escapement % 3600;
    if (angle < 0)
        angle += 3600;
    TextAttr request{};
    if (osmark::graphics::is_system_request(attr)) {
        const TextFont* system = GetSystemFont();
        if (system == nullptr)
            return nullptr;
        request = system_font_request(*system);
    } else {
        request = *attr;
    }
    if (TextFont* shared = find_open_font(request, static_cast<int32_t>(angle));
        shared != nullptr) {
        ++shared->tf_UseCount;
        return shared;
    }
    LOGFONTA record;
    osmark::graphics::text_attr_to_log_font(request, record);
    choose_truetype_face(record, static_cast<int32_t>(angle));
    return create_font(record);
}

OSMARK_API void CloseFont(TextFont* font) noexcept
{
    if (IsOpenFont(font) == 0)
        return;
    --font->tf_UseCount;
    // The count is lowered even on the system font, which stays listed whatever its count is.
    if (font->tf_UseCount < 1 && (font->tf_Flags & TFF_SYSTEMFONT) == 0) {
        Remove(&font->tf_Node);
        free_text_font(font);
    }
}

OSMARK_API TextFont* GetSoftStyle(RastPort* rp, uint32_t style_index) noexcept
{
    if (rp == nullptr)
        return OpenFont(nullptr);
    TextFont* font = rp->rp_Font;
    if (font == nullptr)
        return OpenFont(nullptr);
    // Indexes 4 and up keep the current font, with a new reference taken only if the font is one
    // of the listed records.
    if (style_index >= 4) {
        if (IsOpenFont(font) != 0)
            ++font->tf_UseCount;
        return font;
    }
    // Indexes 0 to 3 ask for plain, bold, bold italic and italic versions of the rastport's font
    // at its size, family and charset.
    static constexpr uint32_t kStyles[] = {0, FSF_BOLD, FSF_BOLD | FSF_ITALIC, FSF_ITALIC};
    TextAttr request{};
    request.ta_Name = font->tf_Node.ln_Name;
    request.ta_YSize = static_cast<int16_t>(font->tf_YSize);
    // The system flag is dropped so the variant is looked up by name rather than redirected back
    // to the system font.
    request.ta_Flags = (font->tf_Flags & ~TFF_SYSTEMFONT) | TAF_CHARSET(font->tf_CharSet);
    request.ta_Family = font->tf_Family;
    request.ta_Style = kStyles[style_index];
    if (request.ta_Name == nullptr)
        return OpenFont(nullptr);
    // A rotated font yields a variant at the same escapement, going through the TrueType face
    // search.
    return font->tf_Escapement != 0 ? OpenRotatedFont(&request, font->tf_Escapement)
                                    : OpenFont(&request);
}

OSMARK_API void FontExtent(TextFont* font, const char* text, int32_t length,
                           int32_t* extent) noexcept
{
    RastPort* rp = __GetRastPort();
    if (rp == nullptr) {
        // Without a rastport both values of the extent, width and height, come back as zero.
        if (extent != nullptr)
            extent[0] = extent[1] = 0;
        return;
    }
    // The rastport's own font is put back after measuring, so the caller's drawing state is
    // unchanged.
    TextFont* previous = rp->rp_Font;
    SetFont(rp, font);
    TextExtent(rp, text, length, extent);
    SetFont(rp, previous);
}

OSMARK_API int32_t WalkFonts(RastPort* rp, const TextAttr* filter, uintptr_t argument,
                             FontEnumFunc callback, void* user_data) noexcept
{
    // Failures return -1 and leave the reason in the I/O error; otherwise the result is whatever
    // the rastport's enumeration writes.
    if (callback == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    if (rp == nullptr)
        rp = __GetRastPort();
    if (rp == nullptr) {
        osmark::set_io_error(IoErrNoMemory);
        return -1;
    }
    if (rp->rp_Ops == nullptr || rp->rp_Ops->rpo_EnumFonts == nullptr) {
        osmark::set_io_error(IoErrNotImplemented);
        return -1;
    }
    TextAttr request{};
    if (filter != nullptr)
        request = *filter;
    else
        request.ta_Flags = TAF_CHARSET(1);
    int32_t result = 0;
    rp->rp_Ops->rpo_EnumFonts(rp, &request, argument, callback, user_data, &result);
    return result;
}
}
