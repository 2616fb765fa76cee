#pragma once
// What the scene and frame benchmarks measure a level against: the process's resident memory, and
// the floor of a level load (the level's files read into memory once, and the GPU buffers of each
// distinct mesh its render objects draw built once), with nothing of the editor's own work.
// Needs the GL context current for the floor.
#include "gamedata/mesh.h"
#include "render/texture.h"
#include "scene/gpu_mesh.h"
#include "scene/level.h"
#include "scene/render_actor.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace bench
{
// Resident set size of the process, after handing freed heap memory back to the system so that
// what was freed before does not count.
inline std::size_t resident_bytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every regular file below `game_dir` read once, then one gpu_mesh per sub-mesh of every distinct
// mesh of `open_level` built and finished (glFinish); seconds.
inline double load_floor_seconds(const std::filesystem::path& game_dir, const level& open_level,
                                 scene_context& context)
{
    std::set<const ::mesh*> distinct;
    for (const render_actor* actor : open_level.get_actors())
    {
        if (actor->mesh != nullptr)
            distinct.insert(actor->mesh);
    }
    const auto start = std::chrono::steady_clock::now();
    std::size_t read = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(game_dir))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes(static_cast<std::size_t>(entry.file_size()));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        read += static_cast<std::size_t>(in.gcount());
    }
    benchmark::DoNotOptimize(read);
    {
        std::vector<std::unique_ptr<gpu_mesh>> built;
        for (const ::mesh* m : distinct)
        {
            for (const auto& sub : m->sub_meshes)
            {
                built.push_back(std::make_unique<gpu_mesh>(*sub, nullptr, std::vector<texture*>(sub->strips.size())));
                built.back()->owner_app = &context;
            }
        }
        glFinish();
    }
    return seconds_since(start);
}
}  // namespace bench
