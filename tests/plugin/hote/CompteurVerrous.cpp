/*
 * Defines some of the C library's waiting functions under their own names, so calls that resolve
 * to them arrive here first. Each replacement adds to a tally of the calling thread, then hands
 * its arguments to the real function and returns its result. A guard remembers the tally at its
 * creation and reports the growth since. Being per thread, the tally needs no lock of its own and
 * leaves out other threads' calls.
 */
#include "CompteurVerrous.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{

// Grows and is never reset, so nested guards can each subtract their own start.
thread_local long appels = 0;
// A depth rather than a flag: an inner guard's end leaves the outer one counting.
thread_local int gardes = 0;

} // namespace

// The sanitizers' runtimes replace these functions themselves.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define CORLA_COMPTE_VERROUS 1

namespace
{

void compter() noexcept
{
    // Adds 1 or 0, whatever the depth: under two guards one call still counts once.
    appels += gardes > 0;
}

// The C library's own function `nom`, looked up at its first use. No static with a guard: the guard
// itself may take a mutex.
template <typename Fonction> Fonction reelle (Fonction& trouvee, const char* nom) noexcept
{
    // RTLD_NEXT searches the libraries after this object; a default search could find the
    // replacement itself and recurse without end.
    if (trouvee == nullptr)
        trouvee = reinterpret_cast<Fonction> (dlsym (RTLD_NEXT, nom));
    return trouvee;
}

using Verrou = int (*) (pthread_mutex_t*);
using VerrouLecture = int (*) (pthread_rwlock_t*);
using Attente = int (*) (pthread_cond_t*, pthread_mutex_t*);
using AttenteBornee = int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*);
using Semaphore = int (*) (sem_t*);
using Sommeil = int (*) (const timespec*, timespec*);
using SommeilHorloge = int (*) (clockid_t, int, const timespec*, timespec*);
using Cession = int (*)();

// Zero-initialised before any constructor runs, so null reliably means not looked up yet.
Verrou prendre, essayer;
VerrouLecture lire, ecrire;
Attente attendre;
AttenteBornee attendreBorne;
Semaphore attendreSemaphore;
Sommeil dormir;
SommeilHorloge dormirHorloge;
Cession ceder;

} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
    {
        compter();
        return reelle (prendre, "pthread_mutex_lock") (m);
    }
    int pthread_mutex_trylock (pthread_mutex_t* m) noexcept
    {
        // Counted before the attempt, so a try that finds the mutex busy counts too.
        compter();
        return reelle (essayer, "pthread_mutex_trylock") (m);
    }
    int pthread_rwlock_rdlock (pthread_rwlock_t* v) noexcept
    {
        compter();
        return reelle (lire, "pthread_rwlock_rdlock") (v);
    }
    int pthread_rwlock_wrlock (pthread_rwlock_t* v) noexcept
    {
        compter();
        return reelle (ecrire, "pthread_rwlock_wrlock") (v);
    }
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        compter();
        return reelle (attendre, "pthread_cond_wait") (c, m);
    }
    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
    {
        compter();
        return reelle (attendreBorne, "pthread_cond_timedwait") (c, m, t);
    }
    int sem_wait (sem_t* s)
    {
        compter();
        return reelle (attendreSemaphore, "sem_wait") (s);
    }
    int nanosleep (const timespec* duree, timespec* reste)
    {
        compter();
        return reelle (dormir, "nanosleep") (duree, reste);
    }
    int clock_nanosleep (clockid_t horloge, int drapeaux, const timespec* duree, timespec* reste)
    {
        compter();
        return reelle (dormirHorloge, "clock_nanosleep") (horloge, drapeaux, duree, reste);
    }
    int sched_yield() noexcept
    {
        compter();
        return reelle (ceder, "sched_yield")();
    }
}

#else
#define CORLA_COMPTE_VERROUS 0
#endif

namespace essais
{

CompteurVerrous::CompteurVerrous() noexcept : depart (appels)
{
    ++gardes;
}

CompteurVerrous::~CompteurVerrous()
{
    // Must run on the thread that built the guard, since each thread has its own depth.
    --gardes;
}

long CompteurVerrous::nombre() const noexcept
{
    // With 7 calls tallied at creation and 10 now, gives 3.
    return appels - depart;
}

bool CompteurVerrous::disponible() noexcept
{
    // When false, nombre() stays 0 whatever the thread does, so a zero proves nothing.
    return CORLA_COMPTE_VERROUS != 0;
}

} // namespace essais
