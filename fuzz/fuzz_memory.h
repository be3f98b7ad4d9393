// The input of the targets whose readers take a stream: Osmark's memory stream over a
// copy of the bytes, since the stream may write a byte back into its buffer and the
// fuzzer's bytes are read-only. A stream that cannot be made stops the run.
#ifndef TARVEK_FUZZ_FUZZ_MEMORY_H
#define TARVEK_FUZZ_FUZZ_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "osmark/files.h"

class FuzzMemoryStream {
public:
    FuzzMemoryStream(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), size),
          m_stream(OpenMemory(m_bytes.data(), m_bytes.size()))
    {
        FuzzCheck(m_stream != nullptr);
    }
    ~FuzzMemoryStream() { close(); }
    FuzzMemoryStream(const FuzzMemoryStream&) = delete;
    FuzzMemoryStream& operator=(const FuzzMemoryStream&) = delete;

    FileHandle* get() const { return m_stream; }

    // For a target that goes on without the stream; the end of the scope closes it too.
    void close()
    {
        if (m_stream != nullptr)
            Close(m_stream);
        m_stream = nullptr;
    }

private:
    std::string m_bytes;
    FileHandle* m_stream;
};

#endif
