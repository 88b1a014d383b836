/* A preload for tests: counts the game's buffer swaps (one per loop iteration) and writes the
 * count and the first and last swap times to $SKYVANE_SWAPCOUNT_FILE after every swap. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long swaps;
static double firstSwap, lastSwap;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void SDL_GL_SwapBuffers(void)
{
    static void (*real)(void);
    if (!real)
        real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    lastSwap = Now();
    if (swaps++ == 0)
        firstSwap = lastSwap;
    const char* path = getenv("SKYVANE_SWAPCOUNT_FILE");
    if (!path)
        return;
    /* Written aside and renamed over, so a reader never sees a truncated file. */
    char temporary[4096];
    if (snprintf(temporary, sizeof temporary, "%s.new", path) >= (int)sizeof temporary)
        return;
    FILE* out = fopen(temporary, "w");
    if (out) {
        fprintf(out, "%ld %.6f %.6f\n", swaps, firstSwap, lastSwap);
        fclose(out);
        rename(temporary, path);
    }
}
