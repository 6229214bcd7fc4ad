/*
 * Loads GIO at the first call and keeps one table of its functions for the whole process; a failed
 * load is remembered as null and not tried again.
 */
#include "Gio.h"

#include <dlfcn.h>
#include <memory>

const TGio* Gio()
{
    static const std::unique_ptr<const TGio> gio = []() -> std::unique_ptr<const TGio> {
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        auto table = std::make_unique<TGio>();
        bool complete = true;
// One missing symbol discards the whole table, so callers need only test the table's pointer.
#define DORVANE_GIO_LOOKUP(name)                                                                   \
    table->name = reinterpret_cast<decltype(table->name)>(dlsym(library, "g_" #name));             \
    complete = complete && table->name != nullptr;
        DORVANE_GIO_FUNCTIONS(DORVANE_GIO_LOOKUP)
#undef DORVANE_GIO_LOOKUP
        if (complete) return table;
        return nullptr; // the library stays: GIO's own modules may be loaded already
    }();
    return gio.get();
}
