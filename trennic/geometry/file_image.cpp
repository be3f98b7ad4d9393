// Reading a file whole.

#include "geometry/file_image.h"

#include "library/make_error.h"
#include "osmark/errors.h"
#include "osmark/owners.h"

namespace trennic {

namespace {

constexpr int32_t kFirstReadStep = 0x10000;
constexpr int32_t kLargestReadStep = 1 << 24;

}

std::vector<uint8_t> read_to_end(FileHandle* handle)
{
    std::vector<uint8_t> bytes;
    // Each read asks for step bytes, which starts at 64 KiB and doubles up to 16 MiB. A
    // 100000-byte file, for example, fills 65536, then gets room for 131072, receives 34464 and is
    // cut to 100000.
    int32_t step = kFirstReadStep;
    for (;;) {
        const size_t filled = bytes.size();
        bytes.resize(filled + static_cast<size_t>(step));
        const int32_t done = Read(handle, bytes.data() + filled, step);
        // A negative result from Read counts as 0 bytes and ends the loop like any short read. A
        // full read goes round again, even when the file ended exactly at the boundary.
        bytes.resize(filled + static_cast<size_t>(done > 0 ? done : 0));
        if (done < step)
            return bytes;
        if (step < kLargestReadStep)
            step *= 2;
    }
}

FileHandle* open_for_reading(const char* name, int32_t& error)
{
    // Clearing the error first lets IoErr show whether this Open failed for memory and not some
    // earlier call.
    SetIoErr(IoErrNone);
    FileHandle* file = Open(name, FileModeRead);
    if (file == nullptr)
        error = make_error(IoErr() == IoErrNoMemory ? IoErrNoMemory : IoErrObjectNotFound);
    return file;
}

int32_t read_file_image(const char* name, std::vector<uint8_t>& image)
{
    int32_t error = 0;
    // The owner closes the file on every return, also when read_to_end throws.
    const osmark::StreamOwner file(open_for_reading(name, error));
    if (file == nullptr)
        return error;
    image = read_to_end(file.get());
    return 0;
}

}
