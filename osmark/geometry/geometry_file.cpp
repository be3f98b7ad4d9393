// The geometry data file: profile drawings written as nested Begin/End sections of
// key lines, and read back.

#include "osmark/geometry_file.h"

#include "core/runtime/make_error.h"
#include "geometry/curves.h"
#include "geometry/entity_geometry.h"
#include "geometry/profile_store.h"
#include "geometry/tolerance.h"
#include "osmark/format.h"
#include "osmark/profiles.h"
#include "osmark/strings.h"
#include "osmark/versions.h"

#include <cstring>

using namespace osmark::geometry;

namespace {

// The keywords of the format, in the order of the library's table ("File" is used by
// neither the writer nor the reader).
constexpr const char* kTitle = "Geometry Data File V1.00";
// Begin and End lines are recognised by prefix alone, so any line that starts with "Begin" opens a
// section and any that starts with "End" closes one.
constexpr const char* kBegin = "Begin";
constexpr const char* kEnd = "End";
constexpr const char* kDrawing = "Drawing";
constexpr const char* kArray = "Array";
constexpr const char* kProfiles = "Profiles";
constexpr const char* kProfile = "Profile";
constexpr const char* kId = "ID";
constexpr const char* kAccuracy = "Accuracy";
constexpr const char* kLine = "Line";
constexpr const char* kArc = "Arc";
// Writer and reader share these arrays, so index k names the same value on both sides: for an arc,
// X1 and Y1 are the centre, then the radius, the start point and the end point.
constexpr const char* kLineKeys[] = {"X1", "Y1", "X2", "Y2"};
constexpr const char* kArcKeys[] = {"X1", "Y1", "Radius", "XStart", "YStart", "XEnd", "YEnd"};

// kLineSize bounds both the text a value is formatted into and each line the reader takes in.
constexpr const char* kLineEnd = "\r\n";
constexpr int32_t kLineSize = 511;
constexpr int32_t kIndent = 2;
constexpr double kDefaultAccuracy = 1e-6;

// ---- writing ----

class Writer {
public:
    explicit Writer(FileHandle* fh) noexcept : fh_(fh) {}

    void section(int32_t level, const char* word, const char* name) const noexcept
    {
        // The empty string padded to width level * kIndent gives the indent: at level 3 an
        // entity's Begin line starts with six spaces.
        FPrintf(fh_, "%*s%s %s%s", level * kIndent, "", word, name, kLineEnd);
    }

    // A value that is zero to 15 decimals comes out as 0 whatever its sign: the
    // formatter signs no result whose digits are all 0.
    void real(int32_t level, const char* key, double value) const noexcept
    {
        char text[kLineSize];
        SnPrintf(text, kLineSize, "%*.*lf", 15, 15, value);
        // Terminates the text even if the formatter filled the whole buffer.
        text[kLineSize - 1] = '\0';
        StrRmZeros(text, 1);
        FPrintf(fh_, "%*s%s %s%s", level * kIndent, "", key, text, kLineEnd);
    }

    void integer(int32_t level, const char* key, int32_t value) const noexcept
    {
        FPrintf(fh_, "%*s%s %ld%s", level * kIndent, "", key, value, kLineEnd);
    }

    void entity(const ProfileEntityRec& e) const noexcept
    {
        // The nesting levels are Drawing 0, Profiles 1, Profile 2, entity 3 and its keys 4.
        constexpr int32_t level = 3;
        if (is_line(e)) {
            const Line2DRec line = line_of(e);
            section(level, kBegin, kLine);
            const double values[] = {line.start.x, line.start.y, line.end.x, line.end.y};
            for (size_t k = 0; k < 4; ++k)
                real(level + 1, kLineKeys[k], values[k]);
            section(level, kEnd, kLine);
        } else if (is_arc(e)) {
            // Stored counter-clockwise: a clockwise arc from its end to its start.
            const Arc2DRec arc = arc_of(e);
            // A direction of 0 counts as counter-clockwise. The reader rebuilds every arc with
            // direction 1 from the angles of these points about the centre, so swapping the ends
            // of a clockwise arc gives back the same sweep.
            const bool ccw = arc.direction >= 0;
            const Point2DRec from = ccw ? arc_start(arc) : arc_end(arc);
            const Point2DRec to = ccw ? arc_end(arc) : arc_start(arc);
            section(level, kBegin, kArc);
            const double values[] = {arc.centre.x, arc.centre.y, arc.radius, from.x,
                                     from.y,       to.x,         to.y};
            for (size_t k = 0; k < 7; ++k)
                real(level + 1, kArcKeys[k], values[k]);
            section(level, kEnd, kArc);
        }
    }

    void profile(const Profile& p) const noexcept
    {
        constexpr int32_t level = 2;
        section(level, kBegin, kProfile);
        integer(level + 1, kId, p.id);
        // Accuracy is written only when it differs from the default; a file without the key leaves
        // the profile's accuracy as ProfileCreate set it.
        if (!is_near(p.accuracy, kDefaultAccuracy))
            real(level + 1, kAccuracy, p.accuracy);
        for (uint32_t i = 0, count = entity_count(p); i < count; ++i)
            entity(*entity_at(p, i));
        section(level, kEnd, kProfile);
    }

    void profiles(const Profiles* list) const noexcept
    {
        constexpr int32_t level = 1;
        section(level, kBegin, kProfiles);
        for (uint32_t i = 0, count = ProfilesCount(list); i < count; ++i) {
            // Null entries in the list are passed over, so the file may hold fewer profiles than
            // the count.
            if (const Profile* p = ProfilesProfile(list, i))
                profile(*p);
        }
        section(level, kEnd, kProfiles);
    }

private:
    FileHandle* fh_;
};

// ---- reading ----

bool starts_with(const char* line, const char* word) noexcept
{
    // A name matches every keyword it begins with: "Profiles" also passes as "Profile", so the
    // order of the tests decides which section is meant.
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

class Reader {
public:
    explicit Reader(FileHandle* fh) noexcept : fh_(fh) {}

    // The next line, stripped at both ends; false at the end of the file.
    bool next_line() noexcept
    {
        // FGets fills line_, and each later test reads it; every value taken from a line must be
        // used before the next call overwrites it.
        if (FGets(fh_, line_, kLineSize) == nullptr)
            return false;
        StrStrip(line_, 'B');
        return true;
    }

    bool is_begin() const noexcept { return starts_with(line_, kBegin); }
    bool is_end() const noexcept { return starts_with(line_, kEnd); }

    // The section name of a Begin line, stripped.
    const char* section_name() noexcept
    {
        // The name points into line_ just past "Begin", so it stays valid only until the next line
        // is read.
        char* name = line_ + std::strlen(kBegin);
        StrStrip(name, 'B');
        return name;
    }

    // Skips the rest of a section whose Begin line was read.
    void skip_section() noexcept
    {
        // Depth counts nested Begin and End lines, so inner sections are skipped whole; the loop
        // also stops at the end of the file.
        for (int64_t depth = 1; depth > 0 && next_line();) {
            if (is_begin())
                ++depth;
            else if (is_end())
                --depth;
        }
    }

    int32_t file(ProfileDrawing& drawing) noexcept
    {
        // Lines outside any section, the title line among them, are passed over: the reader does
        // not check the title or its version.
        while (next_line()) {
            if (!is_begin())
                continue;
            if (starts_with(section_name(), kDrawing)) {
                // Every Drawing section in the file adds its lists to the same drawing; only an
                // error stops the reading.
                const int32_t result = drawing_body(drawing);
                if (result < 0)
                    return result;
            } else {
                skip_section();
            }
        }
        // A file that ends inside a section still answers 0.
        return 0;
    }

private:
    int32_t drawing_body(ProfileDrawing& drawing) noexcept
    {
        while (next_line()) {
            if (is_end())
                return 0;
            if (!is_begin())
                continue;
            const char* name = section_name();
            if (starts_with(name, kArray)) {
                // Osmark makes no profile arrays.
                if (ProfilesArrayCreate() == nullptr)
                    return osmark::make_error(IoErrNoMemory);
            } else if (starts_with(name, kProfiles)) {
                Profiles* list = ProfilesCreate();
                if (list == nullptr)
                    return osmark::make_error(IoErrNoMemory);
                const bool read = profiles_body(*list);
                // Once inserted the drawing owns the list, and the continue passes over the delete
                // below.
                if (read && ProfileDrawingInsertProfiles(&drawing, -1, list))
                    continue;
                ProfilesDelete(list);
                if (read) // the drawing could not take the list
                    return osmark::make_error(IoErrNoMemory);
            } else {
                skip_section();
            }
        }
        return 0;
    }

    // false when a profile cannot be made.
    bool profiles_body(Profiles& list) noexcept
    {
        while (next_line()) {
            if (is_end())
                return true;
            if (!is_begin())
                continue;
            // Only Profile sections become profiles; anything else inside Profiles is skipped
            // whole.
            if (!starts_with(section_name(), kProfile)) {
                skip_section();
                continue;
            }
            Profile* profile = ProfileCreate();
            if (profile == nullptr)
                return false;
            // The body is read up to its End line; entities and keys go into the profile as they
            // come.
            profile_body(*profile);
            // When the insert fails, the profile is still owned here and is deleted; otherwise the
            // list owns it.
            if (!ProfilesInsert(&list, -1, profile)) {
                ProfileDelete(profile);
                return false;
            }
        }
        return true;
    }

    void profile_body(Profile& profile) noexcept
    {
        while (next_line()) {
            if (is_end())
                return;
            if (is_begin()) {
                const char* name = section_name();
                if (starts_with(name, kLine)) {
                    double v[4] = {};
                    values(kLineKeys, v, 4);
                    // The values come in key order X1, Y1, X2, Y2, the start point then the end
                    // point; a key the body lacks gives 0.
                    ProfileAddLine(&profile, v[0], v[1], v[2], v[3], 0);
                } else if (starts_with(name, kArc)) {
                    arc(profile);
                } else {
                    skip_section();
                }
                continue;
            }
            // A line that is not a section may set the id or the accuracy; any other key is
            // ignored.
            int32_t id = 0;
            double accuracy = 0.0;
            if (StrGetVar(line_, kId, 'd', &id))
                profile.id = id;
            else if (StrGetVar(line_, kAccuracy, 'f', &accuracy))
                profile.accuracy = accuracy;
        }
    }

    // The values of a line or arc body, each 0 until its key is read.
    void values(const char* const keys[], double v[], size_t count) noexcept
    {
        while (next_line()) {
            if (is_end())
                return;
            if (is_begin()) {
                skip_section();
                continue;
            }
            // Each line gives at most one value, to the first key that StrGetVar finds in it.
            for (size_t k = 0; k < count; ++k) {
                double value = 0.0;
                if (StrGetVar(line_, keys[k], 'f', &value)) {
                    v[k] = value;
                    break;
                }
            }
        }
    }

    void arc(Profile& profile) noexcept
    {
        double v[7] = {};
        values(kArcKeys, v, 7);
        const Point2DRec centre{v[0], v[1]};
        const Point2DRec start{v[3], v[4]};
        const Point2DRec end{v[5], v[6]};
        // A radius near zero is taken from the distance of the start point to the centre: centre
        // (0, 0) and start (3, 4) give radius 5.
        const double radius = is_near_zero(v[2]) ? line_length(start, centre) : v[2];
        // Angles are taken from the centre to the stored points, and direction 1 matches the
        // writer, which stores every arc counter-clockwise.
        ProfileAddArc(&profile, centre.x, centre.y, radius, line_angle(centre, start),
                      line_angle(centre, end), 1, 0);
    }

    FileHandle* fh_;
    char line_[kLineSize] = {};
};

}

extern "C" {

OSMARK_API int32_t ProfileDrawingWrite(FileHandle* fh, const ProfileDrawing* drawing) noexcept
{
    // Both the handle and the drawing are required; nothing is written without them.
    if (fh == nullptr || drawing == nullptr)
        return osmark::make_error(IoErrRequiredArgMissing);
    char version[kLineSize];
    // The title line carries the version text that CreateVersionStr builds from kTitle.
    CreateVersionStr(kTitle, version, kLineSize);
    FPrintf(fh, "%s%s", version, kLineEnd);
    FPrintf(fh, "%s %s%s", kBegin, kDrawing, kLineEnd);
    const Writer writer(fh);
    for (uint32_t i = 0, count = ProfileDrawingGetProfilesCount(drawing); i < count; ++i)
        writer.profiles(ProfileDrawingGetProfiles(drawing, i));
    FPrintf(fh, "%s %s%s", kEnd, kDrawing, kLineEnd);
    // Write errors are checked once, through the handle's error flag after the last line; no
    // single FPrintf result is checked.
    if ((fh->fh_Flags & FileFlagError) != 0)
        return osmark::make_error(IoErrBadIO);
    return 0;
}

OSMARK_API int32_t ProfileDrawingRead(FileHandle* fh, ProfileDrawing* drawing) noexcept
{
    if (fh == nullptr || drawing == nullptr)
        return osmark::make_error(IoErrRequiredArgMissing);
    // The reader lives only for this call and answers 0 or the first error a section gives.
    return Reader(fh).file(*drawing);
}
}
