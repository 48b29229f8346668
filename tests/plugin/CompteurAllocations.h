#pragma once

// Counts the heap allocations made by the calling thread while a guard lives: malloc, calloc,
// realloc and the aligned forms, and through them every operator new and every JUCE HeapBlock.
// Guards nest; each one counts from its own creation.
//
// Works by replacing the C allocator of the test program, which only glibc allows and the address
// and thread sanitizers forbid: `disponible()` says whether counting works in this build.
namespace essais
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

    static bool disponible() noexcept;

private:
    long depart;
};

} // namespace essais
