#pragma once

// Counts the heap allocations made by the calling thread while a guard lives: malloc, calloc,
// realloc and the aligned forms, and through them every operator new and every JUCE HeapBlock. Counts
// as well what may make it wait: the mutexes it locks (std::mutex, JUCE's CriticalSection and the locks
// of condition waits), its sleeps and its yields. Guards nest; each one counts from its own creation.
//
// Works by replacing those functions of the C library in the test program, which only glibc allows and
// the address and thread sanitizers forbid: `disponible()` says whether counting works in this build.
namespace corla::essais
{

class CompteurAllocations
{
public:
    CompteurAllocations() noexcept;
    ~CompteurAllocations();

    CompteurAllocations (const CompteurAllocations&) = delete;
    CompteurAllocations& operator= (const CompteurAllocations&) = delete;

    // Allocations by this thread since this guard was created.
    long nombre() const noexcept;
    // Locks, sleeps and yields by this thread since this guard was created.
    long attentes() const noexcept;

    static bool disponible() noexcept;

private:
    long depart, departAttentes;
};

} // namespace corla::essais
