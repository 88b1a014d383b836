// The start-up textures read from their files and given their mipmap levels on worker threads while
// the main thread loads the fonts, the sounds and the meshes. StartUp starts it, LoadTexture takes
// each image from it by path (so every load still happens on the main thread, in the game's order,
// with its notice and log line), InitializeApp stops it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/MipChain.h"
#include "render/Texture.h"

// One file as a worker read it: what LoadTGA would have given a record no load had touched.
struct PreparedTexture {
    PreparedTexture() = default;
    PreparedTexture(const PreparedTexture&) = delete;
    PreparedTexture& operator=(const PreparedTexture&) = delete;
    ~PreparedTexture();              // frees image.pixels unless a taker has set it to null

    Texture image;                   // the record as the read left it; pixels malloc'd, or null
    bool read = false;               // LoadTGA's result
    TgaNotice notice;                // the notice LoadTGA would have shown after a failed read
    MipChain chain;                  // every level, when `built`; may point into image.pixels
    bool built = false;
};

class TexturePreload {
public:
    TexturePreload() = default;
    TexturePreload(const TexturePreload&) = delete;
    TexturePreload& operator=(const TexturePreload&) = delete;
    ~TexturePreload();   // Stop

    // Starts reading `paths`, in that order, on a few worker threads (fewer with fewer processors).
    // The workers show and log nothing. Drops what an earlier Start left. Main thread.
    void Start(const std::vector<std::string>& paths);

    // The image of the first path equal to `path` not taken yet, once its worker is done with it
    // (waits until then); null when no such path was started. Main thread.
    std::unique_ptr<PreparedTexture> Take(const std::string& path);

    // Lets the workers finish the file each has in hand, waits for them and drops every image not
    // taken; a later Take finds nothing. Main thread (also at exit, from the destructor).
    void Stop();

private:
    struct Job {
        std::string path;
        std::unique_ptr<PreparedTexture> result;
        bool done = false;    // under `mutex`
        bool taken = false;   // main thread only
    };
    void Work();

    std::vector<Job> jobs;   // fixed while workers run
    size_t next = 0;         // the next job a worker starts; under `mutex`
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::thread> workers;
};

// The game's one preload, of the textures its start-up loads by fixed names.
TexturePreload& StartUpTextures();
