/*
 * The owner's word of a memory pool: one pointer that whoever fills a pool keeps with
 * it, so that a later fill finds what the last one left (a reader that carves its
 * items out of large blocks of the pool keeps there where it stopped).
 *
 * The word is NULL when the pool is made and again when it is emptied (EmptyPool);
 * it goes with the pool (DeletePool). What it points to should itself lie in the pool,
 * so that it never outlives the pool either.
 */
#ifndef OSMARK_POOL_OWNER_H
#define OSMARK_POOL_OWNER_H

#include "osmark/memory.h"

OSMARK_BEGIN_DECLS

/* The word of a valid pool; NULL (with the pool functions' error code) for none. */
OSMARK_API void** PoolOwnerWord(Pool* pool) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif
