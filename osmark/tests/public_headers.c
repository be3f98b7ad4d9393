/* Compiled as strict C: every public header of Osmark must stand alone in C. */
#include "osmark/osmark.h"
#include "osmark/testing.h"

int osmark_headers_compile_as_c(void);

int osmark_headers_compile_as_c(void)
{
    TagItem items[2] = {{TagIgnore, 0}, {TagEnd, 0}};
    return (int)(items[0].ti_Tag + sizeof(List) + sizeof(Hook));
}

/* The object system's inline twins expand to valid C. */
uintptr_t osmark_object_twins_compile_as_c(Class* cl, Object* object);

uintptr_t osmark_object_twins_compile_as_c(Class* cl, Object* object)
{
    Object* made = NewObject(cl, "rootclass", OBJA_NoRequester, 1, TagEnd);
    uintptr_t result = DoMethod(made, (uintptr_t)OM_DISPOSE);
    result +=
        DoSuperMethod(cl, object, (uintptr_t)OM_GET, (uintptr_t)OBJA_AlwaysOne, (uintptr_t)&result);
    result += CoerceMethod(cl, object, (uintptr_t)OM_REMOVE);
    result += SetAttrs(object, NULL, OBJA_AlwaysOne, 1, TagEnd);
    result += SetSuperAttrs(cl, object, OBJA_AlwaysOne, 1, TagEnd);
    result += SetAttrsWithContext(NULL, object, OBJA_AlwaysOne, 1, TagEnd);
    return result + (uintptr_t)INST_DATA(cl, object) + (uintptr_t)OBJECT_CLASS(object);
}
