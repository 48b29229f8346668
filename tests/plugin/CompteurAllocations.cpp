#include "CompteurAllocations.h"
#include "Sanitizers.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace
{

// Plain thread-locals of the executable: no constructor, no allocation on first use.
thread_local long allocations = 0;
thread_local long nbAttentes = 0;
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
        // The comparison adds 1 under a guard and 0 otherwise. The request is counted before it is
        // tried, so a failed one counts too.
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
        // The alignment must be a multiple of the pointer size and a power of two. With 8-byte
        // pointers, 4 fails the first test, 24 the second (24 & 23 is 16), and 16 passes. A
        // refused request is not counted.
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

namespace
{

// The C library's own functions, found at their first use; no static with a guard, which may lock.
int (*verrouiller) (pthread_mutex_t*);
int (*dormir) (const timespec*, timespec*);
int (*ceder)();

// Counts a call that may wait, then makes it.
template <typename Fonction, typename... Arguments>
int attendre (Fonction& propre, const char* nom, Arguments... arguments) noexcept
{
    nbAttentes += gardes > 0;
    if (propre == nullptr)
        propre = reinterpret_cast<Fonction> (dlsym (RTLD_NEXT, nom));
    return propre (arguments...);
}

} // namespace

extern "C"
{
    // std::mutex, JUCE's CriticalSection, and the lock every condition wait takes first.
    int pthread_mutex_lock (pthread_mutex_t* verrou) noexcept
    {
        return attendre (verrouiller, "pthread_mutex_lock", verrou);
    }

    // std::this_thread::sleep_for and JUCE's Thread::sleep.
    int nanosleep (const timespec* duree, timespec* reste)
    {
        return attendre (dormir, "nanosleep", duree, reste);
    }

    // std::this_thread::yield and JUCE's Thread::yield, which spin-waits use.
    int sched_yield() noexcept
    {
        return attendre (ceder, "sched_yield");
    }
}
#else
#define CORLA_COMPTE_ALLOCATIONS 0
#endif

namespace corla::essais
{

CompteurAllocations::CompteurAllocations() noexcept : depart (allocations), departAttentes (nbAttentes)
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

long CompteurAllocations::attentes() const noexcept
{
    return nbAttentes - departAttentes;
}

bool CompteurAllocations::disponible() noexcept
{
    return CORLA_COMPTE_ALLOCATIONS != 0;
}

} // namespace corla::essais
