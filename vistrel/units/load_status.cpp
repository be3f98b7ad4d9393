/*
 * Turns a reader's result code into a TLoadStatus, and a TLoadStatus into a sentence or a short
 * phrase for display. DxfLoadStatus, IgesLoadStatus and PartLoadStatus each handle their reader's
 * codes and pass the shared cases to common_status. Where a code alone cannot separate a damaged
 * drawing from a file of another kind, they read the file's first bytes through read_head. Files
 * of no recognised kind go through not_a_drawing, which scans the whole file to report Empty
 * instead of NotADrawing. The file holds no state, and every check opens the file again.
 */
#include "units/load_status.h"

#include "framework/classes.h"
#include "framework/sysutils.h"

#include "osmark/errors.h"
#include "platform/internal/byte_cursor.h"
#include "trennic/geometry.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vistrel {

namespace {

// An IGES record: 80 columns of text, the section letter in column 73.
constexpr int kIgesRecordColumns = 80;
// Column 73 counted from one is index 72 counted from zero.
constexpr int kIgesSectionColumn = 72;

// Up to Count bytes from the start of the file; fewer when it is shorter, none when it
// cannot be read.
template <size_t Count>
int read_head(const QString& path, std::array<char, Count>& head)
{
    // Opens the file read-only with fmShareDenyNone, so a file that another program holds open can
    // still be examined. Stream.Read may return fewer than Count bytes.
    try {
        fw::TFileStream stream(path, fw::fmOpenRead | fw::fmShareDenyNone);
        return stream.Read(head.data(), static_cast<int32_t>(Count));
    } catch (const fw::Exception&) {
        // A failure to open or read counts as zero bytes, which every caller treats as a file too
        // short for its test.
        return 0;
    }
}

// The file begins with a record of an IGES start or global section.
bool begins_as_iges(const QString& path)
{
    // All 80 columns must be present and printable ASCII. A record that holds a tab, or that ends
    // before column 80, fails this test, and so does a binary file.
    std::array<char, kIgesRecordColumns> head{};
    if (read_head(path, head) < kIgesRecordColumns)
        return false;
    for (const char c : head) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return head[kIgesSectionColumn] == 'S' || head[kIgesSectionColumn] == 'G';
}

// What the file's first word says: 0 a part-file format, 2 another of the maker's
// formats, 1 anything else (CheckFormatID's answers).
int32_t part_format(const QString& path)
{
    // The first four bytes are read as a little-endian 32-bit word. A file shorter than that gets
    // the "anything else" answer, 1.
    std::array<char, 4> head{};
    if (read_head(path, head) < 4)
        return 1;
    return CheckFormatID(platform::load_le_u32(reinterpret_cast<const uint8_t*>(head.data())));
}

// Tests for the same six characters that std::isspace accepts in the C locale.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// NotADrawing, or Empty for a file of nothing.
TLoadStatus not_a_drawing(const QString& path, int32_t result)
{
    // Keeps the reader's code. There is no line to report.
    return {IsEmptyFile(path) ? TLoadFault::Empty : TLoadFault::NotADrawing, result, 0};
}

// The status of a failure that a reader's code says all about, or Failed.
TLoadStatus common_status(int32_t result)
{
    // Only the not-found and out-of-memory codes get a fault of their own. Every other code
    // becomes Failed, and its number goes into the message.
    switch (result) {
    case IoErrObjectNotFound:
        return {TLoadFault::CannotOpen, result, 0};
    case IoErrNoMemory:
        return {TLoadFault::NoMemory, result, 0};
    default:
        return {TLoadFault::Failed, result, 0};
    }
}

}

QString LoadMessage(const QString& Name, const TLoadStatus& Status)
{
    // Built ahead of the switch because most cases begin with it. The cases that do not use it
    // build a sentence of their own instead.
    const QString cannot = QStringLiteral("Cannot read %1: ").arg(Name);
    switch (Status.Fault) {
    case TLoadFault::None:
        return {};
    case TLoadFault::CannotOpen:
        return cannot + QStringLiteral("the file cannot be opened");
    case TLoadFault::NotADrawing:
        return cannot + QStringLiteral("not a drawing file");
    case TLoadFault::Empty:
        return QStringLiteral("%1 is empty").arg(Name);
    case TLoadFault::Damaged:
        // A Line of 0 means the line is not known, so the sentence leaves the line out.
        if (Status.Line > 0)
            return QStringLiteral("%1 is damaged near line %2").arg(Name).arg(Status.Line);
        return QStringLiteral("%1 is damaged").arg(Name);
    case TLoadFault::NotAPart:
        return cannot + QStringLiteral("not a part file");
    case TLoadFault::Unsupported:
        return cannot + QStringLiteral("binary or compressed IGES is not supported");
    case TLoadFault::NoMemory:
        return cannot + QStringLiteral("not enough memory");
    case TLoadFault::NoConverter:
        return cannot + QStringLiteral("the DWG converter DWG_DXF is missing");
    case TLoadFault::ConverterFailed:
        return cannot + QStringLiteral("the DWG converter DWG_DXF could not be started");
    case TLoadFault::NotConverted:
        return cannot + QStringLiteral("the DWG converter made no drawing of it");
    case TLoadFault::NoDataFolder:
        return cannot + QStringLiteral("there is no folder for its conversion");
    case TLoadFault::SurfacesOnly:
        return QStringLiteral("%1 holds only surfaces or solids, which are not drawn").arg(Name);
    case TLoadFault::UndrawnOnly:
        return QStringLiteral("%1 holds only entities that are not drawn, such as hatches or "
                              "dimensions")
            .arg(Name);
    case TLoadFault::NothingToDraw:
        return QStringLiteral("%1 holds nothing to draw").arg(Name);
    case TLoadFault::Failed:
        break;
    }
    // Failed, and any fault value that no case returns for, ends here with the reader's code. For
    // example, Code -7 gives "Cannot read NAME (error -7)".
    return QStringLiteral("Cannot read %1 (error %2)").arg(Name).arg(Status.Code);
}

QString LoadMessageShort(const TLoadStatus& Status)
{
    switch (Status.Fault) {
    case TLoadFault::None:
        return {};
    case TLoadFault::CannotOpen:
        return QStringLiteral("Cannot open");
    case TLoadFault::NotADrawing:
        return QStringLiteral("Not a drawing");
    case TLoadFault::Empty:
        return QStringLiteral("Empty file");
    case TLoadFault::Damaged:
        if (Status.Line > 0)
            return QStringLiteral("Damaged, line %1").arg(Status.Line);
        return QStringLiteral("Damaged");
    case TLoadFault::NotAPart:
        return QStringLiteral("Not a part");
    case TLoadFault::Unsupported:
        return QStringLiteral("Unsupported IGES");
    case TLoadFault::NoMemory:
        return QStringLiteral("Out of memory");
    case TLoadFault::NoConverter:
        return QStringLiteral("No DWG converter");
    case TLoadFault::ConverterFailed:
        return QStringLiteral("Converter failed");
    case TLoadFault::NotConverted:
        return QStringLiteral("Not converted");
    case TLoadFault::NoDataFolder:
        return QStringLiteral("No data folder");
    case TLoadFault::SurfacesOnly:
        return QStringLiteral("Only surfaces or solids");
    case TLoadFault::UndrawnOnly:
        return QStringLiteral("No drawable entities");
    case TLoadFault::NothingToDraw:
        return QStringLiteral("Nothing to draw");
    case TLoadFault::Failed:
        break;
    }
    // Failed gives only this generic phrase, because a thumbnail cell has no room for the code.
    return QStringLiteral("Cannot read");
}

TLoadStatus DxfLoadStatus(const QString& FName, int32_t Result, int32_t ErrorLeft,
                          int32_t LinesRead)
{
    // The tests run in order: an invalid result means not a drawing, or Empty. Any other nonzero
    // result goes through common_status. A result of 0 is a full read unless the reader left
    // IoErrObjectInvalid behind, and in that case the file is Damaged at LinesRead.
    if (Result == IoErrObjectInvalid)
        return not_a_drawing(FName, Result);
    if (Result != 0)
        return common_status(Result);
    if (ErrorLeft != IoErrObjectInvalid)
        return {};
    return {TLoadFault::Damaged, ErrorLeft, LinesRead};
}

// IoErrObjectInvalid is the ambiguous code here. If items were converted, or the file starts with
// a well-formed IGES start or global record, the file is Damaged at DamageLine. Otherwise it is
// not a drawing.
TLoadStatus IgesLoadStatus(const QString& FName, int32_t Result, bool ItemsRead, int32_t DamageLine)
{
    switch (Result) {
    case 0:
        return {};
    case IoErrNotImplemented:
        return {TLoadFault::Unsupported, Result, 0};
    case IoErrObjectInvalid:
        if (ItemsRead || begins_as_iges(FName))
            return {TLoadFault::Damaged, Result, DamageLine};
        return not_a_drawing(FName, Result);
    default:
        // 1: a transformation that an entry names cannot be read.
        if (Result > 0)
            return {TLoadFault::Damaged, Result, DamageLine};
        return common_status(Result);
    }
}

// A wrong-type code names a file that is not a part outright. For a short read or a bad marker,
// the file's own format word decides between damaged, another format of the maker, and not a
// drawing.
TLoadStatus PartLoadStatus(const QString& FName, int32_t Result)
{
    switch (Result) {
    case 0:
        return {};
    case IoErrWrongType:
        return {TLoadFault::NotAPart, Result, 0};
    case IoErrBadIO:
    case IoErrObjectInvalid:
        // Short or with a wrong marker: damaged, when it is a part file at all.
        switch (part_format(FName)) {
        case 0:
            return {TLoadFault::Damaged, Result, 0};
        case 2:
            return {TLoadFault::NotAPart, Result, 0};
        default:
            return not_a_drawing(FName, Result);
        }
    default:
        return common_status(Result);
    }
}

// Reads the file in 4096-byte chunks until Read returns nothing. A zero-byte file, or one that
// holds only blanks, returns true, and the first chunk with a non-blank byte returns false. For
// example, "  \n" is empty but " x" is not.
bool IsEmptyFile(const QString& FName)
{
    try {
        fw::TFileStream stream(FName, fw::fmOpenRead | fw::fmShareDenyNone);
        std::array<char, 4096> chunk{};
        for (;;) {
            const int32_t read = stream.Read(chunk.data(), static_cast<int32_t>(chunk.size()));
            if (read <= 0)
                return true;
            if (!std::all_of(chunk.begin(), chunk.begin() + read, is_blank))
                return false;
        }
    } catch (const fw::Exception&) {
        // A file that cannot be opened is reported as not empty, so not_a_drawing calls it
        // NotADrawing.
        return false;
    }
}

}
