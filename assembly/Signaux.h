#pragma once

#include <functional>

// SIGTERM and SIGINT (a desktop logout, a service stop, Ctrl-C in a terminal) turned into a call on the
// message thread, for as long as this object lives. The handler only writes one byte to a pipe, which is
// safe in a signal handler; the message loop watches the pipe's other end and makes the call. A second
// signal of the same kind ends the process as it would without us, should the message thread be stuck.
// One at a time per process; made and destroyed on the message thread.
class Signaux
{
public:
    explicit Signaux (std::function<void()> surSignal);
    ~Signaux();

    Signaux (const Signaux&) = delete;
    Signaux& operator= (const Signaux&) = delete;

private:
    std::function<void()> surSignal;
    int lecture = -1, ecriture = -1;
};
