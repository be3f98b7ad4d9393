// Why a drawing file could not be read, was read only in part, or shows nothing, and
// how the viewer says so: a sentence for the drawing area ("Cannot read NAME: not a
// drawing file", "NAME is damaged near line N", "NAME holds only surfaces or solids,
// which are not drawn") and a few words for a 64 x 64 thumbnail cell.
//
// The drawing object classifies each load from its reader's code (and, for DXF, the
// error code the reader leaves and the line where reading stopped); the classifiers
// below look at the file's first bytes where the code alone cannot tell a damaged
// drawing from a file of another kind.
#ifndef VISTREL_UNITS_LOAD_STATUS_H
#define VISTREL_UNITS_LOAD_STATUS_H

#include <QtCore/QString>

#include <cstdint>

namespace vistrel {

enum class TLoadFault : uint8_t {
    None,            // read whole
    CannotOpen,      // missing, or not readable
    NotADrawing,     // nothing of its kind in it (a picture, junk)
    Empty,           // no bytes, or only white space
    Damaged,         // breaks off or is damaged; what could be read is kept
    NotAPart,        // one of the maker's files, but not a part (a nest, a symbol)
    Unsupported,     // a form of its kind the reader does not take (binary IGES)
    NoMemory,        // memory ran out while reading
    NoConverter,     // DWG: no converter in the program's folder
    ConverterFailed, // DWG: the converter could not be started
    NotConverted,    // DWG: the converter left no drawing
    NoDataFolder,    // DWG: no folder for the converted drawing
    Failed,          // any other failure; Code says which
    // Read, but nothing of it is drawn:
    SurfacesOnly, // surfaces or solids alone (IGES)
    UndrawnOnly,  // entities of kinds the viewer does not draw (hatches, dimensions)
    NothingToDraw // no entities at all
};

struct TLoadStatus {
    TLoadFault Fault = TLoadFault::None;
    int32_t Code = 0; // the reader's code behind the fault (0 when none)
    int32_t Line = 0; // Damaged: the line near which reading stopped; 0 when not known

    // Something is to be said about the file: it failed, or it shows nothing.
    bool Failed() const { return Fault != TLoadFault::None; }
    bool operator==(const TLoadStatus&) const = default;
};

// The sentence for the drawing area, naming the file by Name; empty when nothing failed.
QString LoadMessage(const QString& Name, const TLoadStatus& Status);
// A few words for a thumbnail cell; empty when nothing failed.
QString LoadMessageShort(const TLoadStatus& Status);

// ---- Classifiers: the status of a load from the reader's result. A file that is no
// drawing because it holds nothing but white space is Empty.

// ReadDXF's result, the error code it left and its DXFLineCounter. A result of 0 with
// -25 left is a file that breaks off; Line is where reading stopped.
TLoadStatus DxfLoadStatus(const QString& FName, int32_t Result, int32_t ErrorLeft,
                          int32_t LinesRead);
// ReadIGES's result and IGESDamageLine; ItemsRead: the reader converted items before it
// failed.
TLoadStatus IgesLoadStatus(const QString& FName, int32_t Result, bool ItemsRead,
                           int32_t DamageLine);
// QX_LoadGeometry's result.
TLoadStatus PartLoadStatus(const QString& FName, int32_t Result);
// Whether the file holds nothing but white space (no bytes at all among them); false
// when it cannot be read.
bool IsEmptyFile(const QString& FName);

}

#endif
