/* The soak run's preload, loaded into the game by skyvane_soak only: unpaces the frame loop and
 * samples the process every N loop iterations (its resident memory, the heap in use, the frame
 * cost in wall and CPU time, and which sounds were played), appending one line per sample to
 * $SKYVANE_SOAK_FILE, and writes the iteration count every $SKYVANE_SOAK_PROGRESS_EVERY iterations
 * (30 unless set) to that name with ".progress" added, for the driver's timing. The game binary
 * itself has no pacing switch: a player's game never loads this.
 *
 * Unpacing: unless $SKYVANE_SOAK_PACED is 1 (the game then keeps its own pace, as a player runs it),
 * SDL_Delay returns at once on the game's main thread (the thread that swaps buffers);
 * the mixer's audio thread and anything before the first swap still sleep as asked, so the
 * dummy audio driver does not spin. Game time is counted in frames (one 1/60 s physics step each),
 * so an unpaced run covers the same game, only in less wall time when frames are cheap.
 *
 * Sounds: the files are named when the game opens them (open of a ".wav" file, which the game
 * reads whole and checks before it hands the bytes to Mix_LoadWAV_RW, or SDL_RWFromFile right
 * before it), so every Mix_PlayChannelTimed can be counted under its file's name; a name loaded
 * more than once is listed once for each load.
 *
 * Draws: glBegin, glCallList and glCallLists on the main thread, counted per frame. The main thread's
 * CPU per frame is mostly the software renderer's work for those calls, so when the count holds
 * still while the cost moves, the machine moved, not the game.
 *
 * The yardstick, when $SKYVANE_SOAK_YARDSTICK is 1: a fixed scene (Yardstick, below) drawn by the
 * same software renderer, timed in the main thread's CPU right after every kYardstickEvery-th swap
 * and left out of the frames' costs. It slows and speeds with the machine as the frames do (this
 * machine's speed steps by as much as half within a run, and the thread's CPU time moves with it),
 * while nothing the game does reaches it, so the frame's cost in yardsticks is the game's work
 * alone. */
#define _GNU_SOURCE
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kMaxWindow = 100000, kMaxSounds = 16, kNameLength = 64 };
enum { kYardstickEvery = 30 };

static long swaps;
static long samplePeriod;
static long progressEvery; /* iterations between two progress files */
static const char* sampleFile;
static char progressFile[4096];
static pthread_t mainThread;
static int mainThreadKnown;
static int paced;
static int yardstickWanted;
static double lastWall, lastCpu, lastThread;
static double wallCosts[kMaxWindow], cpuCosts[kMaxWindow], threadCosts[kMaxWindow];
static long costCount;
static long rssPeak, rssLow;   /* KiB, over the window, read every 60 iterations */
static long draws, windowDraws; /* this frame's draw calls; the window's so far */
static long windowFrames;
static double yardCosts[kMaxWindow / kYardstickEvery + 1]; /* the window's yardsticks, seconds */
static long yardCount;

/* Sound names by chunk, and the plays of each since the last sample. */
static char pendingName[kNameLength];
static struct {
    Mix_Chunk* chunk;
    char name[kNameLength];
    long plays;
} sounds[kMaxSounds];
static int soundCount;
static pthread_mutex_t soundLock = PTHREAD_MUTEX_INITIALIZER;

static double Seconds(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void* Real(const char* name)
{
    void* real = dlsym(RTLD_NEXT, name);
    if (!real) {
        fprintf(stderr, "soak probe: %s not found\n", name);
        abort();
    }
    return real;
}

static int Ascending(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y ? 1 : 0;
}

/* The q-quantile of the first n values, in milliseconds; sorts them. */
static double QuantileMs(double* values, long n, double q)
{
    if (n <= 0)
        return 0;
    qsort(values, (size_t)n, sizeof *values, Ascending);
    long i = (long)(q * (double)(n - 1) + 0.5);
    return values[i] * 1000.0;
}

/* The yardstick: a fixed scene drawn by the same software renderer on the game's thread, in a
 * context, window and display connection of the probe's own (the window is never mapped), so that
 * nothing of the game's GL state, objects or picture is touched: a turned, magnified 1024 x 1024
 * texture over the whole 512 x 512 window, as a sky face is drawn, then kYardParticles additive,
 * alpha-tested squares of a 64 x 64 texture, as a fire's particles are, then a lit mesh of
 * kYardFaces small faces, as the satellite's and the turrets' are, then glFinish. The frame's
 * thread spends itself on both kinds: filling pixels, which waits on memory, and the faces' vertex
 * work, which does not. */
enum { kYardSide = 512, kYardTextureSide = 1024, kYardSpriteSide = 64, kYardParticles = 96, kYardFaces = 4096 };
static Display* yardDisplay;
static Window yardWindow;
static GLXContext yardContext;
static GLuint yardTextures[2];
static int yardState; /* 0 not set up yet, 1 ready, -1 failed (no yardstick: the driver fails the run) */
static int inYardstick; /* the probe's own draws are not the game's */

/* The game's current context, put back after the yardstick. */
struct GameContext {
    Display* display;
    GLXDrawable draw, read;
    GLXContext context;
};

static struct GameContext CurrentContext(void)
{
    struct GameContext current = {glXGetCurrentDisplay(), glXGetCurrentDrawable(), glXGetCurrentReadDrawable(),
                                  glXGetCurrentContext()};
    return current;
}

static void MakeCurrent(struct GameContext c)
{
    glXMakeContextCurrent(c.display, c.draw, c.read, c.context);
}

static void UploadYardTexture(GLuint name, int side, int sprite)
{
    unsigned char* pixels = malloc((size_t)side * (size_t)side * 4);
    if (!pixels)
        return;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            unsigned char* t = pixels + ((size_t)y * (size_t)side + (size_t)x) * 4;
            const int dx = x - side / 2, dy = y - side / 2;
            t[0] = (unsigned char)(x * 7 + y * 3);
            t[1] = (unsigned char)(x ^ y);
            t[2] = (unsigned char)(x * y >> 4);
            t[3] = sprite ? (unsigned char)(dx * dx + dy * dy < side * side / 4 ? 255 - (dx * dx + dy * dy) / 4 : 0)
                          : 255;
        }
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    free(pixels);
}

static int SetUpYardstick(void)
{
    yardDisplay = XOpenDisplay(NULL);
    if (!yardDisplay) {
        fprintf(stderr, "soak probe: the yardstick cannot open the display\n");
        return -1;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    const int screen = DefaultScreen(yardDisplay);
    XVisualInfo* visual = glXChooseVisual(yardDisplay, screen, attributes);
    if (!visual) {
        fprintf(stderr, "soak probe: the yardstick finds no RGBA visual\n");
        return -1;
    }
    XSetWindowAttributes windowAttributes;
    windowAttributes.colormap = XCreateColormap(yardDisplay, RootWindow(yardDisplay, screen), visual->visual, AllocNone);
    windowAttributes.border_pixel = 0;
    yardWindow = XCreateWindow(yardDisplay, RootWindow(yardDisplay, screen), 0, 0, kYardSide, kYardSide, 0,
                               visual->depth, InputOutput, visual->visual, CWColormap | CWBorderPixel,
                               &windowAttributes);
    yardContext = glXCreateContext(yardDisplay, visual, NULL, True);
    XFree(visual);
    if (!yardContext) {
        fprintf(stderr, "soak probe: the yardstick cannot create its GL context\n");
        return -1;
    }
    const struct GameContext game = CurrentContext();
    if (!glXMakeCurrent(yardDisplay, yardWindow, yardContext)) {
        fprintf(stderr, "soak probe: the yardstick cannot make its context current\n");
        MakeCurrent(game);
        return -1;
    }
    glViewport(0, 0, kYardSide, kYardSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kYardSide, 0, kYardSide, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGenTextures(2, yardTextures);
    UploadYardTexture(yardTextures[0], kYardTextureSide, 0);
    UploadYardTexture(yardTextures[1], kYardSpriteSide, 1);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_LIGHT0);
    glFinish();
    MakeCurrent(game);
    return 1;
}

static void Square(float x, float y, float side, float u0, float v0, float du, float dv)
{
    glTexCoord2f(u0, v0);
    glVertex2f(x, y);
    glTexCoord2f(u0 + du, v0 + dv);
    glVertex2f(x + side, y);
    glTexCoord2f(u0 + du - dv, v0 + dv + du);
    glVertex2f(x + side, y + side);
    glTexCoord2f(u0 - dv, v0 + du);
    glVertex2f(x, y + side);
}

/* One yardstick; false when it cannot be drawn. */
static int Yardstick(void)
{
    if (yardState == 0)
        yardState = SetUpYardstick();
    if (yardState < 0)
        return 0;
    const struct GameContext game = CurrentContext();
    inYardstick = 1;
    glXMakeCurrent(yardDisplay, yardWindow, yardContext);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, yardTextures[0]);
    glBegin(GL_QUADS);
    Square(0, 0, kYardSide, 0.1f, 0.05f, 0.35f, 0.12f); /* 0.37 of the texture across: magnified, turned */
    glEnd();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glBindTexture(GL_TEXTURE_2D, yardTextures[1]);
    glBegin(GL_QUADS);
    for (int i = 0; i < kYardParticles; ++i) {
        const float x = (float)((i * 97) % (kYardSide - 64)), y = (float)((i * 61) % (kYardSide - 64));
        glColor4f(1.0f, 0.5f + (float)(i % 5) * 0.1f, 0.2f, 0.8f);
        Square(x, y, 24.0f + (float)(i % 4) * 12.0f, 0, 0, 1, 0);
    }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < kYardFaces; ++i) {
        const float x = (float)(8 + (i % 64) * 7), y = (float)(8 + (i / 64) * 7);
        glNormal3f(0.3f * (float)(i % 7 - 3), 0.3f * (float)(i % 5 - 2), 1.0f);
        glVertex2f(x, y);
        glVertex2f(x + 6.0f, y);
        glVertex2f(x, y + 6.0f);
    }
    glEnd();
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glFinish();
    MakeCurrent(game);
    inYardstick = 0;
    return 1;
}

static long ResidentKib(void)
{
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static void WatchResident(void)
{
    const long rss = ResidentKib();
    if (rss > rssPeak)
        rssPeak = rss;
    if (rssLow == 0 || rss < rssLow)
        rssLow = rss;
}

/* One line: iterations, RSS, heap in use, frame cost quantiles over the window (wall, the whole
 * process's CPU), the lowest and highest RSS seen in the window, the heap's free bytes, the main
 * thread's CPU per frame, the draw calls per frame (mean), the yardstick's median, then the sounds
 * played since the last sample as name=count pairs. */
static void WriteSample(void)
{
    struct mallinfo2 heap = mallinfo2();
    const long n = costCount < kMaxWindow ? costCount : kMaxWindow;
    double wallMean = 0, cpuMean = 0;
    for (long i = 0; i < n; ++i) {
        wallMean += wallCosts[i];
        cpuMean += cpuCosts[i];
    }
    if (n > 0) {
        wallMean = wallMean * 1000.0 / (double)n;
        cpuMean = cpuMean * 1000.0 / (double)n;
    }
    const double wallMedian = QuantileMs(wallCosts, n, 0.5), wallP99 = QuantileMs(wallCosts, n, 0.99);
    const double cpuMedian = QuantileMs(cpuCosts, n, 0.5), cpuP99 = QuantileMs(cpuCosts, n, 0.99);
    const double threadMedian = QuantileMs(threadCosts, n, 0.5), threadP99 = QuantileMs(threadCosts, n, 0.99);
    const double drawsPerFrame = windowFrames > 0 ? (double)windowDraws / (double)windowFrames : 0;
    const double yardstick = QuantileMs(yardCosts, yardCount, 0.5);
    yardCount = 0;
    costCount = 0;
    windowDraws = windowFrames = 0;

    FILE* out = fopen(sampleFile, "a");
    if (!out)
        return;
    const long rss = ResidentKib();
    WatchResident();
    fprintf(out, "%ld %ld %ld %.4f %.4f %.4f %.4f %.4f %.4f %ld %ld %ld %.4f %.4f %.2f %.4f", swaps, rss,
            (long)((heap.uordblks + heap.hblkhd) / 1024), wallMedian, wallP99, wallMean, cpuMedian, cpuP99,
            cpuMean, rssLow, rssPeak, (long)(heap.fordblks / 1024), threadMedian, threadP99, drawsPerFrame,
            yardstick);
    rssPeak = rssLow = 0;
    pthread_mutex_lock(&soundLock);
    for (int i = 0; i < soundCount; ++i) {
        fprintf(out, " %s=%ld", sounds[i].name, sounds[i].plays);
        sounds[i].plays = 0;
    }
    pthread_mutex_unlock(&soundLock);
    fprintf(out, "\n");
    fclose(out);
}

/* The loop's iteration count for the driver, written aside and renamed over. */
static void WriteProgress(void)
{
    char temporary[4200];
    snprintf(temporary, sizeof temporary, "%s.new", progressFile);
    FILE* out = fopen(temporary, "w");
    if (!out)
        return;
    fprintf(out, "%ld\n", swaps);
    fclose(out);
    rename(temporary, progressFile);
}

void SDL_GL_SwapBuffers(void)
{
    static void (*real)(void);
    if (!real) {
        real = (void (*)(void))Real("SDL_GL_SwapBuffers");
        sampleFile = getenv("SKYVANE_SOAK_FILE");
        const char* period = getenv("SKYVANE_SOAK_PERIOD");
        samplePeriod = period ? atol(period) : 3600;
        if (samplePeriod <= 0 || samplePeriod > kMaxWindow)
            samplePeriod = 3600;
        const char* every = getenv("SKYVANE_SOAK_PROGRESS_EVERY");
        progressEvery = every ? atol(every) : 30;
        if (progressEvery <= 0)
            progressEvery = 30;
        if (sampleFile)
            snprintf(progressFile, sizeof progressFile, "%s.progress", sampleFile);
        const char* pacing = getenv("SKYVANE_SOAK_PACED");
        paced = pacing && strcmp(pacing, "1") == 0;
        const char* yardstick = getenv("SKYVANE_SOAK_YARDSTICK");
        yardstickWanted = yardstick && strcmp(yardstick, "1") == 0;
        mainThread = pthread_self();
        mainThreadKnown = 1;
    }
    real();

    double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    double thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
    if (swaps > 0 && costCount < kMaxWindow) {
        wallCosts[costCount] = wall - lastWall;
        cpuCosts[costCount] = cpu - lastCpu;
        threadCosts[costCount] = thread - lastThread;
        ++costCount;
    }
    if (swaps > 0) {
        windowDraws += draws;
        ++windowFrames;
    }
    draws = 0;
    if (yardstickWanted && swaps > 0 && swaps % kYardstickEvery == 0 && Yardstick()) {
        const double after = Seconds(CLOCK_THREAD_CPUTIME_ID);
        if (yardCount < (long)(sizeof yardCosts / sizeof *yardCosts))
            yardCosts[yardCount++] = after - thread;
        /* The next frame starts after the yardstick. */
        wall = Seconds(CLOCK_MONOTONIC);
        cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
    }
    lastWall = wall;
    lastCpu = cpu;
    lastThread = thread;
    ++swaps;
    if (!sampleFile)
        return;
    /* A sample right after start-up, then one every period. */
    if (swaps == 1 || swaps % samplePeriod == 1)
        WriteSample();
    if (swaps % progressEvery == 0)
        WriteProgress();
    if (swaps % 60 == 0)
        WatchResident();
}

void SDL_Delay(Uint32 ms)
{
    static void (*real)(Uint32);
    if (!real)
        real = (void (*)(Uint32))Real("SDL_Delay");
    if (!paced && mainThreadKnown && pthread_equal(pthread_self(), mainThread))
        return;
    real(ms);
}

/* The name the next loaded chunk gets: the file's base name. */
static void NameNextSound(const char* file)
{
    const char* base = strrchr(file, '/');
    pthread_mutex_lock(&soundLock);
    snprintf(pendingName, sizeof pendingName, "%s", base ? base + 1 : file);
    pthread_mutex_unlock(&soundLock);
}

SDL_RWops* SDL_RWFromFile(const char* file, const char* mode)
{
    static SDL_RWops* (*real)(const char*, const char*);
    if (!real)
        real = (SDL_RWops * (*)(const char*, const char*)) Real("SDL_RWFromFile");
    if (file)
        NameNextSound(file);
    return real(file, mode);
}

/* Only sound files name a chunk: other files (the renderer's, this probe's own reads) may be
 * opened between a sound's read and its load. */
static void NameIfSound(const char* path)
{
    const size_t length = path ? strlen(path) : 0;
    if (length > 4 && strcasecmp(path + length - 4, ".wav") == 0)
        NameNextSound(path);
}

int open(const char* path, int flags, ...)
{
    static int (*real)(const char*, int, ...);
    if (!real)
        real = (int (*)(const char*, int, ...))Real("open");
    NameIfSound(path);
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        const int mode = va_arg(args, int);
        va_end(args);
        return real(path, flags, mode);
    }
    return real(path, flags);
}

/* On this 64-bit system open64 is open under a second name: one hook for both. */
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* source, int freeSource)
{
    static Mix_Chunk* (*real)(SDL_RWops*, int);
    if (!real)
        real = (Mix_Chunk * (*)(SDL_RWops*, int)) Real("Mix_LoadWAV_RW");
    Mix_Chunk* chunk = real(source, freeSource);
    pthread_mutex_lock(&soundLock);
    if (chunk && soundCount < kMaxSounds) {
        sounds[soundCount].chunk = chunk;
        snprintf(sounds[soundCount].name, kNameLength, "%s", pendingName[0] ? pendingName : "unnamed");
        sounds[soundCount].plays = 0;
        ++soundCount;
    }
    pendingName[0] = '\0';
    pthread_mutex_unlock(&soundLock);
    return chunk;
}

void Mix_FreeChunk(Mix_Chunk* chunk)
{
    static void (*real)(Mix_Chunk*);
    if (!real)
        real = (void (*)(Mix_Chunk*))Real("Mix_FreeChunk");
    /* A freed chunk's address may come back for another sound: forget it. */
    pthread_mutex_lock(&soundLock);
    for (int i = 0; i < soundCount; ++i)
        if (sounds[i].chunk == chunk)
            sounds[i].chunk = NULL;
    pthread_mutex_unlock(&soundLock);
    real(chunk);
}

int Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks)
{
    static int (*real)(int, Mix_Chunk*, int, int);
    if (!real)
        real = (int (*)(int, Mix_Chunk*, int, int))Real("Mix_PlayChannelTimed");
    pthread_mutex_lock(&soundLock);
    for (int i = 0; i < soundCount; ++i)
        if (chunk && sounds[i].chunk == chunk)
            ++sounds[i].plays;
    pthread_mutex_unlock(&soundLock);
    return real(channel, chunk, loops, ticks);
}

/* The game's draws: on its main thread, outside the yardstick. */
static int OnMainThread(void)
{
    return mainThreadKnown && !inYardstick && pthread_equal(pthread_self(), mainThread);
}

void glBegin(GLenum mode)
{
    static void (*real)(GLenum);
    if (!real)
        real = (void (*)(GLenum))Real("glBegin");
    if (OnMainThread())
        ++draws;
    real(mode);
}

void glCallList(GLuint list)
{
    static void (*real)(GLuint);
    if (!real)
        real = (void (*)(GLuint))Real("glCallList");
    if (OnMainThread())
        ++draws;
    real(list);
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    static void (*real)(GLsizei, GLenum, const GLvoid*);
    if (!real)
        real = (void (*)(GLsizei, GLenum, const GLvoid*))Real("glCallLists");
    if (OnMainThread())
        draws += n;
    real(n, type, lists);
}
