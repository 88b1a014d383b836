// The start-up textures' preload on worker threads.
#include "render/TexturePreload.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Workers: one processor is left to the main thread, and a few are plenty for a dozen files.
int WorkerCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
    return std::max(1, std::min(4, processors - 1));
}

} // namespace

PreparedTexture::~PreparedTexture()
{
    std::free(image.pixels);
}

TexturePreload::~TexturePreload()
{
    Stop();
}

void TexturePreload::Start(const std::vector<std::string>& paths)
{
    Stop();
    jobs.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        jobs[i].path = paths[i];
    const int count = std::min(WorkerCount(), static_cast<int>(paths.size()));
    for (int i = 0; i < count; ++i)
        workers.emplace_back([this] { Work(); });
}

void TexturePreload::Work()
{
    for (;;) {
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (next >= jobs.size())
                return;
            index = next++;
        }
        auto prepared = std::make_unique<PreparedTexture>();
        Texture& image = prepared->image;
        prepared->read = ReadTGAFile(image, jobs[index].path.c_str(), prepared->notice);
        if (prepared->read)
            prepared->built = prepared->chain.Build(image.pixels, static_cast<int>(image.width),
                                                    static_cast<int>(image.height), image.bitsPerPixel / 8);
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs[index].result = std::move(prepared);
            jobs[index].done = true;
        }
        finished.notify_all();
    }
}

std::unique_ptr<PreparedTexture> TexturePreload::Take(const std::string& path)
{
    for (Job& job : jobs) {
        if (job.taken || job.path != path)
            continue;
        job.taken = true;
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&job] { return job.done; });
        return std::move(job.result);
    }
    return nullptr;
}

void TexturePreload::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        next = jobs.size();   // no file is started any more; the workers finish the one in hand
    }
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
    const bool held = !jobs.empty();
    jobs.clear();
    next = 0;
    // The workers' heaps keep the pages of the images they read, freed since, for good otherwise.
    if (held)
        malloc_trim(0);
}

TexturePreload& StartUpTextures()
{
    static TexturePreload preload;
    return preload;
}
