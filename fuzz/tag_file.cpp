// Fuzz target of the tag-file reader: any bytes as a tag file, read into a fresh table
// of the built-in names; every entry the file added is a name with map 255 whose id
// the table knows.
//
// Input: the tag file's bytes. The file lives in a private temporary folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "fuzz_files.h"

#include "tags/tag_table.h"
#include "trennic/tag_names.h"

namespace {

constexpr uint32_t kBuiltinCount = 183;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string& path = FuzzFilePath("tag", "input.h");
    if (!WriteFuzzFile(path, data, size))
        return 0;

    // Each input starts from the table the library builds at load.
    trennic::free_tag_table();
    trennic::create_tag_table();
    QX_ReadTagFile(path.c_str());
    const uint32_t count = trennic::tag_name_count();
    FuzzCheck(count >= kBuiltinCount);
    for (uint32_t i = kBuiltinCount; i < count; ++i) {
        const QXTagNameRec* entry = trennic::tag_name_at(i);
        FuzzCheck(entry->tn_Map == QXTagMapNone && entry->tn_Name[0] != '\0');
        FuzzCheck(QX_TagNameFromID(entry->tn_ID) != nullptr);
    }
    return 0;
}
