// Text calls that take UTF-16: they draw and measure the UTF-8 form through the
// 8-bit calls, so that both kinds of text share one font engine.

#include "gdi/gdi_fonts.h"
#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"
#include "platform/gdi.h"

#include <QtCore/QByteArray>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <algorithm>
#include <cstdint>
#include <new>

using namespace platform::gdi;

namespace {

// The UTF-8 form of a UTF-16 text. A short text of plain ASCII, as nearly every
// caption and name is, is copied byte for byte without Qt: painters measure each text
// they draw several times.
class Utf8Text {
public:
    Utf8Text(LPCWSTR text, int count)
    {
        if (count <= kShort) {
            // Copied while the units are looked at; a unit beyond ASCII makes the copy
            // void.
            char16_t above = 0;
            for (int i = 0; i < count; ++i) {
                above |= text[i];
                m_short[i] = static_cast<char>(text[i]);
            }
            if (above < 0x80) {
                m_data = m_short;
                m_size = count;
                return;
            }
        }
        m_long = QString::fromUtf16(text, count).toUtf8();
        m_data = m_long.constData();
        m_size = static_cast<int>(m_long.size());
    }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    const char* data() const { return m_data; }
    int size() const { return m_size; }

private:
    static constexpr int kShort = 256;
    char m_short[kShort];
    QByteArray m_long;
    const char* m_data = nullptr;
    int m_size = 0;
};

BOOL fill_with_background(HDC dc, const RECT& rect)
{
    const HBRUSH brush = CreateSolidBrush(GetBkColor(dc));
    if (brush == nullptr)
        return FALSE;
    const HGDIOBJ old = SelectObject(dc, brush);
    const BOOL done =
        PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(brush);
    return done;
}

}

extern "C" {

PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) noexcept
{
    if (object_of_kind<DeviceContext>(dc) == nullptr)
        return FALSE;
    if ((text == nullptr && count != 0) || count < 0 || size == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        const Utf8Text bytes(text, count);
        return GetTextExtentPoint32A(dc, bytes.data(), bytes.size(), size);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) noexcept
{
    if (object_of_kind<DeviceContext>(dc) == nullptr)
        return FALSE;
    if (metrics == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TEXTMETRICA narrow{};
    if (GetTextMetricsA(dc, &narrow) == FALSE)
        return FALSE;
    *metrics =
        TEXTMETRICW{narrow.tmHeight,           narrow.tmAscent,           narrow.tmDescent,
                    narrow.tmInternalLeading,  narrow.tmExternalLeading,  narrow.tmAveCharWidth,
                    narrow.tmMaxCharWidth,     narrow.tmWeight,           narrow.tmOverhang,
                    narrow.tmDigitizedAspectX, narrow.tmDigitizedAspectY, narrow.tmFirstChar,
                    narrow.tmLastChar,         narrow.tmDefaultChar,      narrow.tmBreakChar,
                    narrow.tmItalic,           narrow.tmUnderlined,       narrow.tmStruckOut,
                    narrow.tmPitchAndFamily,   narrow.tmCharSet};
    return TRUE;
}

PLATFORM_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                              UINT count, const INT* spacing) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    dc->record("ExtTextOutW(%d, %d, 0x%x, %u)", x, y, options, count);
    const bool uses_rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if ((text == nullptr && count != 0) || count > 0x7FFFFFFFu || spacing != nullptr ||
        (uses_rect && rect == nullptr)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        if ((options & ETO_OPAQUE) != 0 && !fill_with_background(hdc, *rect))
            return FALSE;
        if (count == 0)
            return TRUE;
        const Utf8Text bytes(text, static_cast<int>(count));
        if ((options & ETO_CLIPPED) == 0)
            return TextOutA(hdc, x, y, bytes.data(), bytes.size());
        // A rectangle with its corners the wrong way round clips everything away.
        // The clip is in device coordinates, the rectangle in logical ones.
        RECT box = *rect;
        if (!dc->to_device(box)) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const QRect cut(
            box.left, box.top,
            static_cast<int>(std::clamp<int64_t>(int64_t{box.right} - box.left, 0, INT32_MAX)),
            static_cast<int>(std::clamp<int64_t>(int64_t{box.bottom} - box.top, 0, INT32_MAX)));
        return text_out(*dc, x, y, bytes.data(), bytes.size(), &cut);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
}
