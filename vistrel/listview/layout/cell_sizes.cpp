/*
 * Holds the cell sizes of the views. Each TLqCellSize scales its default pair by the screen's dpi
 * at construction and keeps two pairs, a fixed one and an auto-size one. SetWidth, SetHeight and
 * RestoreDefaults all go through SetSize, which rebuilds the model host's groups only when the
 * fixed pair is stored. TLqCellSizes makes one object per view through the view style's factory,
 * in a fixed order, and frees them in that same order. For streaming, PrefixFiler puts the view's
 * name in front of each object's property names.
 */
#include "listview/layout/cell_sizes.h"

#include "listview/layout/view_styles.h"
#include "listview/model/groups.h"
#include "listview/model/stream_io.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <cmath>

using namespace fw;

namespace vistrel::listview {

namespace {

// The screen's resolution, horizontal and vertical.
struct ScreenDpi {
    // 96 is the fallback when no screen DC is had, and LqDpiScaled then leaves every size as it
    // is, since n * 96 / 96 = n.
    int x = 96;
    int y = 96;
};

ScreenDpi screen_dpi()
{
    ScreenDpi dpi;
    // The screen DC is released only on the path where it was obtained.
    HDC dc = GetDC(nullptr);
    if (dc == nullptr)
        return dpi;
    dpi.x = GetDeviceCaps(dc, LOGPIXELSX);
    dpi.y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

void rebuild_groups(ILqModelHost* host)
{
    // When there is no host, or the host has no groups, nothing is rebuilt.
    if (host != nullptr && host->Groups() != nullptr)
        host->Groups()->Rebuild(false);
}

void read_int(TStream* stream, int& value)
{
    value = stream_io::ReadInt32(stream);
}

// Passes the properties of one sub-object on under "Name.Property".
class PrefixFiler : public TFiler {
public:
    PrefixFiler(TFiler* filer, const QString& prefix) : m_filer(filer), m_prefix(prefix) {}
    void DefineBinaryProperty(const QString& name, TStreamProc read_data, TStreamProc write_data,
                              bool has_data) override
    {
        // For example, prefix "Icon" and name "Width" give "Icon.Width".
        m_filer->DefineBinaryProperty(m_prefix + QLatin1Char('.') + name, std::move(read_data),
                                      std::move(write_data), has_data);
    }

private:
    TFiler* m_filer;
    QString m_prefix;
};

}

// At 144 dpi, 75 becomes 144 * 75 / 96 = 112.5, which rounds to the even 112. At 120 dpi it
// becomes 93.75, which rounds to 94.
int LqDpiScaled(int size_at_96_dpi, int dpi)
{
    // The current rounding mode is to nearest, halves to even.
    return static_cast<int>(std::lrint(static_cast<double>(dpi) * size_at_96_dpi / 96.0));
}

TLqCellSize::TLqCellSize(TCustomLqListview* owner) : TLqCellSize(owner, 75, 75)
{
}

TLqCellSize::TLqCellSize(TCustomLqListview* owner, int default_width, int default_height)
    : TLqOwnedPersistent(owner)
{
    const ScreenDpi dpi = screen_dpi();
    m_width = std::max(0, LqDpiScaled(default_width, dpi.x));
    m_height = std::max(0, LqDpiScaled(default_height, dpi.y));
    // The auto-size pair starts equal to the scaled default, so turning auto-sizing on first shows
    // the default.
    m_auto_size_width = m_width;
    m_auto_size_height = m_height;
}

int TLqCellSize::Width() const
{
    // An auto-size value comes back as stored, even 0, while a fixed value is raised to 1, so a
    // fixed width of 0 reads as 1.
    return m_auto_size_caption ? m_auto_size_width : std::max(1, m_width);
}

int TLqCellSize::Height() const
{
    return m_auto_size_caption ? m_auto_size_height : std::max(1, m_height);
}

int TLqCellSize::SafeWidth() const
{
    // Raises an auto-size 0 from Width() to 1.
    return std::max(1, Width());
}

int TLqCellSize::SafeHeight() const
{
    return std::max(1, Height());
}

void TLqCellSize::SetWidth(int value)
{
    // The other dimension comes from the pair in force, so only this one changes.
    SetSize(value, m_auto_size_caption ? m_auto_size_height : m_height);
}

void TLqCellSize::SetHeight(int value)
{
    SetSize(m_auto_size_caption ? m_auto_size_width : m_width, value);
}

void TLqCellSize::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (m_auto_size_caption) {
        m_auto_size_width = width;
        m_auto_size_height = height;
        // Auto-size values return here, without a group rebuild.
        return;
    }
    m_width = width;
    m_height = height;
    rebuild_groups(ModelHost());
}

void TLqCellSize::SetAutoSizeCaption(bool value)
{
    if (value == m_auto_size_caption)
        return;
    m_auto_size_caption = value;
    // Turning auto-sizing off copies the fixed pair over the auto-size pair. Turning it on keeps
    // the auto-size pair as it was.
    if (!value) {
        m_auto_size_width = m_width;
        m_auto_size_height = m_height;
    }
    rebuild_groups(ModelHost());
}

void TLqCellSize::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TLqCellSize*>(source);
    if (other == nullptr)
        return;
    // Each read takes the pair in force in the source, so an auto-sized source hands over its
    // auto-size pair.
    const int height = other->Height();
    const int width = other->Width();
    // Fixed sizes are never negative, whatever an auto-sized source holds.
    m_height = std::max(0, height);
    m_width = std::max(0, width);
}

void TLqCellSize::RestoreDefaults()
{
    const TSize size = DefaultSize();
    const ScreenDpi dpi = screen_dpi();
    SetSize(LqDpiScaled(size.cx, dpi.x), LqDpiScaled(size.cy, dpi.y));
}

void TLqCellSize::DefineProperties(TFiler* filer)
{
    TLqOwnedPersistent::DefineProperties(filer);
    const TSize defaults = DefaultSize();
    // The flag is written only where the class publishes it, and only while it is true.
    if (PublishesAutoSizeCaption())
        filer->DefineBinaryProperty(
            QStringLiteral("AutoSizeCaption"),
            [this](TStream* stream) { SetAutoSizeCaption(stream_io::ReadByte(stream) != 0); },
            [this](TStream* stream) { stream_io::WriteByte(stream, m_auto_size_caption ? 1 : 0); },
            m_auto_size_caption);
    filer->DefineBinaryProperty(
        QStringLiteral("Width"),
        [this](TStream* stream) {
            int value = 0;
            read_int(stream, value);
            SetWidth(value);
        },
        [this](TStream* stream) { stream_io::WriteInt32(stream, Width()); },
        Width() != defaults.cx);
    filer->DefineBinaryProperty(
        QStringLiteral("Height"),
        [this](TStream* stream) {
            int value = 0;
            read_int(stream, value);
            SetHeight(value);
        },
        [this](TStream* stream) { stream_io::WriteInt32(stream, Height()); },
        Height() != defaults.cy);
}

namespace {

// The order in which the eight objects are made and freed.
constexpr TLqListStyle kMakingOrder[] = {elsIcon, elsSmallIcon, elsThumbnail, elsTile,
                                         elsList, elsReport,    elsFilmStrip, elsGrid};

}

TLqCellSizes::TLqCellSizes(TCustomLqListview* owner) : TLqOwnedPersistent(owner)
{
    // Each view's factory makes that view's own subclass, and the static_cast in of<> depends on
    // this.
    for (const TLqListStyle style : kMakingOrder)
        m_sizes[style] = LqViewStyleOf(style)->make_cell_size(owner);
}

TLqCellSizes::~TLqCellSizes()
{
    // The objects are reset in making order, not in the array's reverse destruction order.
    for (const TLqListStyle style : kMakingOrder)
        m_sizes[style].reset();
}

TLqCellSize* TLqCellSizes::ForView(TLqListStyle style) const
{
    return style < kLqListStyleCount ? m_sizes[style].get() : Icon();
}

void TLqCellSizes::DefineProperties(TFiler* filer)
{
    TLqOwnedPersistent::DefineProperties(filer);
    // This order, not the making order, sets the order of the properties in the stream.
    const std::pair<const char*, TLqCellSize*> sizes[] = {
        {"FilmStrip", FilmStrip()}, {"Icon", Icon()},           {"SmallIcon", SmallIcon()},
        {"Grid", Grid()},           {"Thumbnail", Thumbnail()}, {"Tile", Tile()},
        {"List", List()},           {"Report", Report()}};
    for (const auto& [name, size] : sizes) {
        PrefixFiler prefixed(filer, QString::fromLatin1(name));
        size->DefineProperties(&prefixed);
    }
}

}
