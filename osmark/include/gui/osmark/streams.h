/*
 * Stream classes: byte streams behind an object interface.
 *
 * A stream object is made closed (NewObject by class name), opened on a source with
 * SM_OPEN, read, written, positioned and formatted into with the other stream
 * methods, closed with SM_CLOSE and may be opened again; DisposeObject closes it.
 *
 *  - "streamclass": the base. It keeps a name and a word for the caller and writes
 *    formatted text (SM_PRINTF) one character at a time through SM_WRITE, so that a
 *    subclass that answers SM_WRITE has formatted output too. Every other stream
 *    method it answers with -22.
 *  - "filesclass": over a FileHandle (osmark/files.h) opened by path.
 *  - "memorysclass": over a fixed block, the caller's or (without one) its own. It
 *    never grows: the size it was opened with is how far it may be read and written.
 *  - "strsclass": a memory stream for NUL-terminated text.
 *  - "expandablememorysclass": over a block of its own that grows as it is written.
 *    Its content lives until it is closed or disposed (read STREAMA_Buffer and
 *    STREAMA_Size first).
 *
 * Results. A stream method answers a 32-bit signed value in the dispatcher's
 * pointer-wide word, sign-extended: read it as (int32_t)DoMethod(...). Failures are
 * negative and change nothing:
 *   -1  memory ran out                 -4  a NULL buffer, text or format
 *   -9  open on an open stream         -12 the file cannot be opened
 *   -22 the class does not answer the method
 *   -25 the stream is not open         -32 the stream is not open for that direction
 * The stream classes store no code for IoErr themselves; a file stream's file calls
 * store theirs.
 *
 * Numbers in messages (lengths, offsets, modes, counts) are 32-bit values in
 * pointer-wide words: the low 32 bits count, so a negative int passed through
 * DoMethod arrives as it was.
 *
 * A stream object belongs to one thread at a time; nothing here takes a lock.
 */
#ifndef OSMARK_STREAMS_H
#define OSMARK_STREAMS_H

#include "osmark/api.h"
#include "osmark/classes.h"
#include "osmark/tags.h"

OSMARK_BEGIN_DECLS

/* Stream methods. */
enum StreamMethod {
    SM_OPEN = 1024,     /* StreamOpenMsg: 0, or -1, -4, -9, -12 */
    SM_CLOSE = 1025,    /* Msg: 0, or -25 */
    SM_READ = 1026,     /* StreamIOMsg: bytes read (0 at the end) */
    SM_WRITE = 1027,    /* StreamIOMsg: bytes written */
    SM_PEEK = 1028,     /* StreamIOMsg: bytes copied, the position left where it was */
    SM_SEEK = 1029,     /* StreamSeekMsg: the new position */
    SM_RESERVED = 1030, /* answered by no stream class: -22 */
    SM_PRINTF = 1031,   /* StreamPrintfMsg: the characters formatted */
    SM_UNGETC = 1032,   /* StreamUnGetcMsg: the byte that the next read gives */
    SM_FLUSH = 1033     /* StreamFlushMsg: 1 or 0 (files) */
};

/* SM_OPEN. Memory streams take the access from the mode (FileModeUpdate: read and
 * write; FileModeRead alone: read; anything else: write). A fixed memory stream takes
 * its block, the content's size and the start position (cut to 0 ... size) from the
 * tags; without a block it allocates one of the size (and one byte more, cleared),
 * and without either it fails with -4. An expandable stream reads no tags: it starts
 * empty and gets its block with the first write. A file stream opens the path with
 * Open and its mode bits (2 read, 4 write, 8 append, 16 update), and takes a buffer
 * for the handle and a start position from the tags (-12 when Open fails, -17 when the
 * start position cannot be reached). The stream's name becomes name. */
typedef struct StreamOpenMsg {
    uintptr_t MethodID;
    const char* sop_Name;
    intptr_t sop_Mode;
    const TagItem* sop_AttrList;
} StreamOpenMsg;

/* SM_READ, SM_WRITE and SM_PEEK: up to sio_Length bytes into or out of sio_Buffer. A
 * length below 1 moves nothing. A string stream stores a NUL after the bytes that it
 * reads or peeks, so its reader's buffer needs room for length + 1 bytes. */
typedef struct StreamIOMsg {
    uintptr_t MethodID;
    void* sio_Buffer;
    intptr_t sio_Length;
} StreamIOMsg;

/* SM_SEEK: offset from the start (mode 0), the current position (1) or the end (2);
 * memory streams keep the position within 0 and the size, and leave it for another
 * mode. */
typedef struct StreamSeekMsg {
    uintptr_t MethodID;
    intptr_t ssm_Offset;
    intptr_t ssm_Mode;
} StreamSeekMsg;

/* SM_PRINTF: writes at most spm_Maximum characters (0 or less: no limit) of the format
 * expanded with the argument slots of osmark/format.h; answers the length of the whole
 * formatted text, whatever was written. */
typedef struct StreamPrintfMsg {
    uintptr_t MethodID;
    intptr_t spm_Maximum;
    const char* spm_Format;
    const uintptr_t* spm_Arguments;
} StreamPrintfMsg;

/* SM_UNGETC: gives one byte back, so that the next read returns it. A file stream
 * pushes it into its handle (UnGetc: the byte or -1); a memory stream steps back over
 * the byte before its position and answers that byte, without storing the one given
 * (-1 at the start). */
typedef struct StreamUnGetcMsg {
    uintptr_t MethodID;
    intptr_t sum_Byte;
} StreamUnGetcMsg;

/* SM_FLUSH: a file stream writes out (Flush) or, with STREAM_FLUSH_DISCARD, throws
 * away (Purge) what its handle holds. */
typedef struct StreamFlushMsg {
    uintptr_t MethodID;
    uintptr_t sfm_Flags;
} StreamFlushMsg;
#define STREAM_FLUSH_DISCARD 0x1u

/*
 * Stream attributes, with when they are read:
 *  - STREAMA_UserData (new, set, get): a word kept for the caller.
 *  - STREAMA_Name (new, set, get): the name, kept as a copy of its own (an empty one
 *    for NULL); opening sets it to the name or path opened.
 *  - STREAMA_Handler (get): a constant text naming the class.
 *  - STREAMA_Buffer (open, get): memory streams: the block to stream over, and the
 *    block in use; file streams: a buffer for the handle, which must outlive the
 *    stream.
 *  - STREAMA_BufferSize (open): the content's size (memory), the buffer's (files).
 *  - STREAMA_Position (open, new, set, get): given at open, the start position; new
 *    and set seek there from the start; get answers the position.
 *  - STREAMA_Size (get): the content's size (memory streams).
 *  - STREAMA_Flags (get): the access word (memory streams, STREAM_ACCESS_*) or the
 *    handle's flags (file streams, 0 while closed).
 */
#define STREAMA_UserData 0x80000201u
#define STREAMA_Name 0x80000202u
#define STREAMA_Handler 0x80000203u
#define STREAMA_Buffer 0x80000204u
#define STREAMA_BufferSize 0x80000205u
#define STREAMA_Position 0x80000206u
#define STREAMA_Size 0x80000207u
#define STREAMA_Flags 0x80000208u

/* The access word of a memory stream. */
#define STREAM_ACCESS_READ 0x1u
#define STREAM_ACCESS_WRITE 0x2u
#define STREAM_ACCESS_OWNED 0x8u    /* the stream allocated the block and frees it */
#define STREAM_ACCESS_UPDATE 0x100u /* read and write */

/* Sends SM_PRINTF with the arguments that follow (as printf takes them: int, long with
 * l or an upper-case conversion, double, pointers) to stream and answers its result;
 * 0 for a NULL stream, -1 when memory runs out. */
OSMARK_API int32_t StreamPrintf(Object* stream, int32_t maximum, const char* format,
                                ...) OSMARK_NOEXCEPT;

/* Reads one line into buffer (size bytes, NUL-terminated): LF, CR, or CR LF ends it
 * and is not stored; a line longer than size - 1 characters is cut there, the rest
 * staying in the stream. After a lone CR the byte that follows is given back
 * (SM_UNGETC). Answers the characters stored (0 for an empty line), or -1 for a NULL
 * stream or buffer or when the stream has no byte left where the line would begin.
 * A size below 1 stores nothing and answers 0. */
OSMARK_MUST_CHECK OSMARK_API int32_t StreamReadStr(Object* stream, char* buffer,
                                                   int32_t size) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
