// Geometry records, drawings and element records built in Trennic's tests.
#ifndef TRENNIC_TESTS_TRENNIC_TEST_SUPPORT_H
#define TRENNIC_TESTS_TRENNIC_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "osmark/memory.h"
#include "osmark/testing.h"
#include "part_file_writer.h"
#include "test_support/osmark_blocks.h"
#include "trennic/trennic.h"

namespace trennic_test {

// A geometry record set up for the test and released when it ends.
struct Geometry {
    QXGeometryRec record{};

    Geometry() { QX_NewGeometry(&record); }
    ~Geometry() { QX_FreeGeometry(&record); }
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    QXGeometryRec* get() { return &record; }
    QXGeometryRec* operator->() { return &record; }
    DXFDrawingRec& drawing() { return record.kz_Drawing; }

    int32_t load(const std::vector<uint8_t>& bytes, uint32_t flags = QXLoadDrawing | QXLoadMachines)
    {
        return QX_LoadGeometryInfoMem(bytes.data(), static_cast<uint32_t>(bytes.size()), &record,
                                      flags);
    }
};

// A set-up drawing with a pool, released when the test ends.
struct Drawing {
    DXFDrawingRec record{};

    Drawing()
    {
        NewDXFDrawing(&record);
        record.dxf_Pool = CreatePool(8192, 4096);
    }
    ~Drawing() { FreeDXFDrawing(&record); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    DXFDrawingRec* get() { return &record; }
    DXFDrawingRec* operator->() { return &record; }
};

// The element's bytes in a record buffer; the rest of the buffer holds fill.
inline QXElementRec record_of(const kzv::Element& element,
                              kzv::Layout layout = kzv::Layout::Current, uint8_t fill = 0xEE)
{
    QXElementRec record;
    std::memset(record.qe_Bytes, fill, sizeof record.qe_Bytes);
    const std::vector<uint8_t> bytes = element.bytes(layout);
    std::memcpy(record.qe_Bytes, bytes.data(), bytes.size());
    return record;
}

inline const char* layer_name(const DXFDrawingRec& drawing, const ItemRec* item)
{
    return drawing.dxf_LayerTable.lt_Layers[item->it_Header.ih_Layer]->ld_Name;
}

inline void expect_point(const Point3DRec& got, double x, double y, double z = 0.0)
{
    EXPECT_NEAR(got.x, x, 1e-9);
    EXPECT_NEAR(got.y, y, 1e-9);
    EXPECT_NEAR(got.z, z, 1e-9);
}

// What a load changes in a geometry record, to tell that a failed load left it as it
// was.
struct RecordState {
    int32_t version;
    int32_t revision;
    int32_t maintenance;
    const char* material;
    int32_t machines;
    const QXMachineRec* table;
    int32_t items;
    int32_t block_items;
    int32_t blocks;
    int32_t layers;
    const Pool* pool;
    uint32_t last_id;
    int32_t allow_cluster;

    static RecordState of(const QXGeometryRec& record)
    {
        const DXFDrawingRec& drawing = record.kz_Drawing;
        return {record.kz_Version,
                record.kz_Revision,
                record.kz_MaintRev,
                record.kz_MaterialName,
                record.kz_NumMachines,
                record.kz_Machines,
                drawing.dxf_ItemBuffer.ib_N,
                drawing.dxf_BlockItemBuffer.ib_N,
                drawing.dxf_BlockIdentifierBuffer.bib_N,
                drawing.dxf_LayerTable.lt_N,
                drawing.dxf_Pool,
                drawing.dxf_LastID,
                record.kz_CommonCutNestData.qxc_AllowCluster};
    }
    bool operator==(const RecordState&) const = default;
};

using test_support::live_blocks;

using test_support::FailingAllocations;

}

#endif
