/*
 * Prints which entry point broke its thread role and how to standard error, then aborts the
 * process; compiled only when role checks are on.
 */
#include "plugin/thread_role.h"

#if defined(BRINMESH_CHECK_THREAD_ROLES)

#include <cstdio>
#include <cstdlib>

namespace brinmesh::thread_role {

void fail(const char* entry, const char* what) {
    std::fprintf(stderr, "brinmesh: thread role broken: %s %s\n", entry, what);
    std::abort();
}

}  // namespace brinmesh::thread_role

#endif
