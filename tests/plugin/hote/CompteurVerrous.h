#pragma once

// Counts what the calling thread does that may wait while a guard lives: mutex and read-write locks
// taken or tried, condition and semaphore waits, sleeps and yields. The functions are replaced in the
// test program and pass through to the C library's, found when the program starts.
namespace essais
{

class CompteurVerrous
{
public:
    CompteurVerrous() noexcept;
    ~CompteurVerrous();

    CompteurVerrous (const CompteurVerrous&) = delete;
    CompteurVerrous& operator= (const CompteurVerrous&) = delete;

    // Calls by this thread since this guard was created.
    long nombre() const noexcept;

    // Counting needs glibc and no sanitizer.
    static bool disponible() noexcept;

private:
    long depart;
};

} // namespace essais
