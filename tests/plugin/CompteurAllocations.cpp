#include "CompteurAllocations.h"
#include "Sanitizers.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace
{

// Plain thread-locals of the executable: no constructor, no allocation on first use.
thread_local long allocations = 0;
thread_local int gardes = 0;

} // namespace

#if defined(__GLIBC__) && !defined(CORLA_SOUS_SANITIZER)
#define CORLA_COMPTE_ALLOCATIONS 1

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    // glibc routes its own callers and libstdc++'s operator new through these; the memory is glibc's,
    // so its free() releases it.
    void* malloc (size_t taille) noexcept
    {
        allocations += gardes > 0;
        return __libc_malloc (taille);
    }

    void* calloc (size_t nombre, size_t taille) noexcept
    {
        allocations += gardes > 0;
        return __libc_calloc (nombre, taille);
    }

    void* realloc (void* p, size_t taille) noexcept
    {
        allocations += gardes > 0;
        return __libc_realloc (p, taille);
    }

    void* memalign (size_t alignement, size_t taille) noexcept
    {
        allocations += gardes > 0;
        return __libc_memalign (alignement, taille);
    }

    void* aligned_alloc (size_t alignement, size_t taille) noexcept
    {
        allocations += gardes > 0;
        return __libc_memalign (alignement, taille);
    }

    int posix_memalign (void** resultat, size_t alignement, size_t taille) noexcept
    {
        if (alignement % sizeof (void*) != 0 || (alignement & (alignement - 1)) != 0)
            return EINVAL;
        allocations += gardes > 0;
        void* p = __libc_memalign (alignement, taille);
        if (p == nullptr)
            return ENOMEM;
        *resultat = p;
        return 0;
    }
}
#else
#define CORLA_COMPTE_ALLOCATIONS 0
#endif

namespace essais
{

CompteurAllocations::CompteurAllocations() noexcept : depart (allocations)
{
    ++gardes;
}

CompteurAllocations::~CompteurAllocations()
{
    --gardes;
}

long CompteurAllocations::nombre() const noexcept
{
    return allocations - depart;
}

bool CompteurAllocations::disponible() noexcept
{
    return CORLA_COMPTE_ALLOCATIONS != 0;
}

} // namespace essais
