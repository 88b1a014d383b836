// The quit signals: a flag set from the handler, read by the frame loop.
#include "app/QuitSignals.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t signalled = 0;

void OnQuitSignal(int)
{
    signalled = 1;
}

} // namespace

void CatchQuitSignals()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction quit = {};
        quit.sa_handler = OnQuitSignal;
        sigemptyset(&quit.sa_mask);
        quit.sa_flags = SA_RESTART;   // a read or a sleep under way goes on; the loop looks next
        sigaction(signal, &quit, nullptr);
    }
}

bool QuitSignalled()
{
    return signalled != 0;
}
