/*
 * The object system: classes with single inheritance and objects driven by method
 * messages.
 *
 * A class is a record that starts like a Hook; its dispatcher is called with the
 * class, the object and a message, and handles the method ids it knows, passing the
 * rest to its superclass (DoSuperMethodA) with its own class as the first argument.
 * An object is a block of instance data preceded by an ObjectHeader that names the
 * object's true class; the pointer that callers hold points just past the header, and
 * each class's own data lies at object + that class's instance offset (INST_DATA).
 *
 * A message is a record of pointer-wide words whose first word is the method id.
 * Attributes travel in tag lists whose tags have bit 31 set.
 *
 * Classes are made with MakeClass, made public by name with AddClass and found by
 * name (without regard to case) when an object is created by name. A name that no
 * public class has is looked for as a class module on the class path ("CLASSES:" at
 * first); loading the module is expected to make and publish the class. Built-in
 * classes are set up when the library starts. Classes and objects belong to the GUI
 * thread (the one that started the library): nothing here takes a lock. Only the objects
 * of classes that say so (streams, threads, timers, notifications) may be used by
 * another thread, one at a time; in builds with tests the class calls and the objects
 * of gadget and image classes check the rule.
 *
 * NULL objects, classes and messages are refused without effect.
 */
#ifndef OSMARK_CLASSES_H
#define OSMARK_CLASSES_H

#include "osmark/api.h"
#include "osmark/hooks.h"
#include "osmark/lists.h"
#include "osmark/modules.h"
#include "osmark/tags.h"

OSMARK_BEGIN_DECLS

struct Class;
struct Window;
struct GadgetContext;

/* An object: the caller's handle of an instance; its layout belongs to its classes. */
typedef struct Object Object;

/* The first word of every method message. */
typedef struct Msg {
    uintptr_t MethodID;
} Msg;

/* A class's dispatcher: answers a method sent to object. While an object is being
 * made (OM_NEW) the object argument is the class to instantiate. */
typedef uintptr_t (*ClassDispatcher)(struct Class* cl, Object* object, Msg* message);

/* One class. The first five words are laid out as a Hook's; the class system links
 * no class through the first two. */
typedef struct Class {
    struct Class* cl_Succ;         /* hook link word; unused */
    struct Class* cl_Pred;         /* hook link word; unused */
    ClassDispatcher cl_Dispatcher; /* set by the class's maker after MakeClass */
    ClassDispatcher cl_SubEntry;   /* hook word; NULL */
    uintptr_t cl_HookData;         /* hook word; 0 */
    struct Class* cl_Super;        /* NULL only for "rootclass" */
    const char* cl_ID;             /* the name; not copied, so it must outlive the class */
    uint32_t cl_Version;           /* of two public classes of one name the higher wins */
    uint32_t cl_InstOffset;        /* where this class's data begins, from the object */
    uint32_t cl_InstSize;          /* bytes of instance data that this class adds */
    uintptr_t cl_UserData;         /* free for the class */
    uint32_t cl_SubclassCount;     /* classes made on this one and not yet freed */
    uint32_t cl_ObjectCount;       /* live objects whose true class this is */
    uint32_t cl_Flags;             /* CLF_* */
    Module* cl_Module;             /* the class module that supplied the class (CLF_MODULE) */
} Class;

/* Class flags. */
#define CLF_PUBLIC 0x1u     /* on the public list */
#define CLF_MODULE 0x2u     /* loaded from a class module; cl_Module holds it */
#define CLF_SEARCHED 0x4u   /* the class path has been searched once for this name */
#define CLF_SUPERSEDED 0x8u /* a public class of the same name has a higher version */
#define CLF_FREEING 0x10u   /* being freed */
/* "gadgetclass", "imageclass" and every class made on them: their objects belong to the
 * GUI thread. */
#define CLF_GUI 0x20u

/* The words in front of every object: a link that lets the object sit on one List
 * (both words point at the header itself while it is on none), and its true class. */
typedef struct ObjectHeader {
    MinNode oh_Node;
    Class* oh_Class;
} ObjectHeader;

/* Instance offsets are kept to this alignment, so that any class's data may hold
 * pointers and doubles whatever the sizes of the classes above it. */
#define CLASS_INSTANCE_ALIGNMENT 8u

static inline ObjectHeader* ObjectHeaderOf(Object* object)
{
#ifdef __cplusplus
    return reinterpret_cast<ObjectHeader*>(object) - 1;
#else
    return (ObjectHeader*)object - 1;
#endif
}

static inline Object* ObjectOfHeader(ObjectHeader* header)
{
#ifdef __cplusplus
    return reinterpret_cast<Object*>(header + 1);
#else
    return (Object*)(header + 1);
#endif
}

/* The instance data of class cl in object. */
static inline void* InstData(const Class* cl, Object* object)
{
#ifdef __cplusplus
    return reinterpret_cast<char*>(object) + cl->cl_InstOffset;
#else
    return (char*)object + cl->cl_InstOffset;
#endif
}
#define INST_DATA(cl, object) InstData((cl), (object))
#define OBJECT_CLASS(object) (ObjectHeaderOf(object)->oh_Class)

/* Root methods: every object answers them. */
enum RootMethod {
    OM_NEW = 257,       /* SetMsg; answers the new object, or 0 */
    OM_DISPOSE = 258,   /* Msg; frees the object */
    OM_SET = 259,       /* SetMsg */
    OM_GET = 260,       /* GetAttrMsg; 1 when the attribute is known */
    OM_ADDTAIL = 261,   /* AddTailMsg: appends the object to a List */
    OM_REMOVE = 262,    /* Msg: takes the object off its List */
    OM_NOTIFY = 263,    /* UpdateMsg: announce changed attributes */
    OM_UPDATE = 264,    /* UpdateMsg: receive changed attributes */
    OM_ADDMEMBER = 265, /* MemberMsg */
    OM_REMMEMBER = 266  /* MemberMsg */
};

/* OM_NEW and OM_SET. The class code reads the tag list and never changes it. */
typedef struct SetMsg {
    uintptr_t MethodID;
    TagItem* sm_AttrList;
    struct GadgetContext* sm_Context; /* NULL when there is nothing to draw into */
} SetMsg;

/* OM_GET: the value goes through gm_Storage. */
typedef struct GetAttrMsg {
    uintptr_t MethodID;
    uintptr_t gm_AttrID;
    uintptr_t* gm_Storage;
} GetAttrMsg;

/* OM_ADDTAIL. */
typedef struct AddTailMsg {
    uintptr_t MethodID;
    List* atm_List;
} AddTailMsg;

/* OM_NOTIFY and OM_UPDATE. */
typedef struct UpdateMsg {
    uintptr_t MethodID;
    TagItem* um_AttrList;
    struct GadgetContext* um_Context;
    uintptr_t um_Flags; /* UPDATE_INTERIM while the user drags, else 0 */
} UpdateMsg;
#define UPDATE_INTERIM 0x1u

/* OM_ADDMEMBER and OM_REMMEMBER. */
typedef struct MemberMsg {
    uintptr_t MethodID;
    Object* mm_Object;
} MemberMsg;

/* Root attributes. */
#define OBJA_NoRequester 0x80019001u /* NewObjectA: a missing class gives NULL, no requester */
#define OBJA_AlwaysOne 0x80019002u   /* get: 1 */
#define OBJA_AlwaysZero 0x80019003u  /* get: 0 */

/*
 * Dispatch. DoMethodA sends message to the object's true class; DoSuperMethodA to
 * the superclass of cl; CoerceMethodA to cl whatever the object's class. The result
 * is the dispatcher's (all ones for a class without a dispatcher), or 0 when the
 * object, the class (or its superclass) or the message is NULL.
 */
OSMARK_API uintptr_t DoMethodA(Object* object, Msg* message) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t DoSuperMethodA(Class* cl, Object* object, Msg* message) OSMARK_NOEXCEPT;
OSMARK_API uintptr_t CoerceMethodA(Class* cl, Object* object, Msg* message) OSMARK_NOEXCEPT;

/*
 * Objects. NewObjectA makes an object of cl, or with a NULL cl of the class found by
 * name (ObtainClass); a name that finds no class shows the missing-class requester
 * unless the tags carry OBJA_NoRequester non-zero, and gives NULL. NULL also when
 * memory runs out or a class refuses the tags. Free the object with DisposeObject.
 */
OSMARK_MUST_CHECK OSMARK_API Object* NewObjectA(Class* cl, const char* name,
                                                const TagItem* tags) OSMARK_NOEXCEPT;
OSMARK_API void DisposeObject(Object* object) OSMARK_NOEXCEPT;
/* Sends OM_SET; the context is the window's when the window is visible (its port's A
 * pen set to colour 0, width 1, solid, draw mode -1 first), else NULL. */
OSMARK_API uintptr_t SetAttrsA(Object* object, struct Window* window,
                               const TagItem* tags) OSMARK_NOEXCEPT;
/* Sends OM_GET; 0 without sending for a NULL object or result pointer. */
OSMARK_API int32_t GetAttr(uint32_t attribute, Object* object, uintptr_t* result) OSMARK_NOEXCEPT;
/* Walks a List of object headers: *cursor holds a node (start with the list's
 * lh_Head); answers the node's object and moves to the next node, or 0 at the end. */
OSMARK_API Object* NextObject(Node** cursor) OSMARK_NOEXCEPT;

/*
 * Classes. MakeClass makes a private class on superclass (or, when it is NULL, on the
 * class found by super_name); NULL when both are NULL, the superclass cannot be found
 * or memory runs out. Set cl_Dispatcher before use. AddClass makes it public: 0 for a
 * NULL class, an empty name, or when a public class of exactly that name has a version
 * as high; a class of lower version is superseded. RemoveClass takes a class off the
 * public list. FreeClass frees a class and its subclasses: 1 when freed (also for NULL
 * and a class being freed), 0 when objects or subclasses remain (the class is no longer
 * public then).
 */
OSMARK_MUST_CHECK OSMARK_API Class* MakeClass(const char* name, const char* super_name,
                                              Class* superclass,
                                              uint32_t instance_size) OSMARK_NOEXCEPT;
OSMARK_MUST_CHECK OSMARK_API int32_t AddClass(Class* cl) OSMARK_NOEXCEPT;
OSMARK_API void RemoveClass(Class* cl) OSMARK_NOEXCEPT;
OSMARK_API int32_t FreeClass(Class* cl) OSMARK_NOEXCEPT;

/* The class path: a buffer of CLASS_PATH_SIZE bytes; longer paths are cut. */
#define CLASS_PATH_SIZE 512u
OSMARK_API void SetClassPath(const char* path) OSMARK_NOEXCEPT;
OSMARK_API const char* GetClassPath(void) OSMARK_NOEXCEPT;
/* Looks for the file of a class module and leaves its path in buffer; buffer, or
 * NULL when there is none. */
OSMARK_API char* FindClass(const char* name, char* buffer, uint32_t size) OSMARK_NOEXCEPT;
/* The public class of name, after a search of the class path for a newer module the
 * first time the name is asked for; NULL when there is none. */
OSMARK_MUST_CHECK OSMARK_API Class* ObtainClass(const char* name) OSMARK_NOEXCEPT;
/* Frees the public classes but "rootclass" (objects still alive or not) and the
 * registries; the library runs it when it unloads. A program may run it earlier
 * itself: a later call, the one at unload included, finds nothing left to do. */
OSMARK_API void ExpungeClasses(void) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

/*
 * The inline twins: DoMethod(object, method id, word...), DoSuperMethod(cl, object,
 * method id, word...), CoerceMethod(cl, object, method id, word...), NewObject(cl,
 * name, tag, data, ...), SetAttrs(object, window, tag, data, ...), SetSuperAttrs(cl,
 * object, tag, data, ...) and SetAttrsWithContext(context, object, tag, data, ...),
 * the last for class code that sets attributes while it draws. In C the words are
 * uintptr_t (cast pointers) and tag lists must end with TagEnd; in C++ the twins end
 * them themselves.
 */
#ifdef __cplusplus
template <typename... Words>
inline uintptr_t DoMethod(Object* object, Words... words) noexcept
{
    uintptr_t message[] = {osmark_hook_word(words)..., 0};
    return DoMethodA(object, reinterpret_cast<Msg*>(message));
}

template <typename... Words>
inline uintptr_t DoSuperMethod(Class* cl, Object* object, Words... words) noexcept
{
    uintptr_t message[] = {osmark_hook_word(words)..., 0};
    return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
}

template <typename... Words>
inline uintptr_t CoerceMethod(Class* cl, Object* object, Words... words) noexcept
{
    uintptr_t message[] = {osmark_hook_word(words)..., 0};
    return CoerceMethodA(cl, object, reinterpret_cast<Msg*>(message));
}

template <typename... Words>
inline Object* NewObject(Class* cl, const char* name, Words... words) noexcept
{
    TagItem items[osmark_inline_tag_count<Words...>];
    return NewObjectA(cl, name, osmark_inline_tags(items, words...));
}

template <typename... Words>
inline uintptr_t SetAttrs(Object* object, struct Window* window, Words... words) noexcept
{
    TagItem items[osmark_inline_tag_count<Words...>];
    return SetAttrsA(object, window, osmark_inline_tags(items, words...));
}

template <typename... Words>
inline uintptr_t SetSuperAttrs(Class* cl, Object* object, Words... words) noexcept
{
    TagItem items[osmark_inline_tag_count<Words...>];
    SetMsg message = {OM_SET, const_cast<TagItem*>(osmark_inline_tags(items, words...)), nullptr};
    return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&message));
}

template <typename... Words>
inline uintptr_t SetAttrsWithContext(struct GadgetContext* context, Object* object,
                                     Words... words) noexcept
{
    TagItem items[osmark_inline_tag_count<Words...>];
    SetMsg message = {OM_SET, const_cast<TagItem*>(osmark_inline_tags(items, words...)), context};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}
#else
#define DoMethod(object, ...) DoMethodA((object), (Msg*)(uintptr_t[]){__VA_ARGS__})
#define DoSuperMethod(cl, object, ...) \
    DoSuperMethodA((cl), (object), (Msg*)(uintptr_t[]){__VA_ARGS__})
#define CoerceMethod(cl, object, ...) \
    CoerceMethodA((cl), (object), (Msg*)(uintptr_t[]){__VA_ARGS__})
#define NewObject(cl, name, ...) \
    NewObjectA((cl), (name), (const TagItem*)(const uintptr_t[]){__VA_ARGS__})
#define SetAttrs(object, window, ...) \
    SetAttrsA((object), (window), (const TagItem*)(const uintptr_t[]){__VA_ARGS__})
#define SetSuperAttrs(cl, object, ...) \
    DoSuperMethod((cl), (object), (uintptr_t)OM_SET, (uintptr_t)(uintptr_t[]){__VA_ARGS__}, 0)
#define SetAttrsWithContext(context, object, ...)                                \
    DoMethod((object), (uintptr_t)OM_SET, (uintptr_t)(uintptr_t[]){__VA_ARGS__}, \
             (uintptr_t)(context))
#endif

#endif
