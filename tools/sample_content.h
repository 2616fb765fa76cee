#pragma once
// The sample-data tool's content: the textures, meshes, actors and levels of the default set and of
// the scaled set, written file by file through a set_writer.
#include "sample_data.h"
#include "sample_geometry.h"

#include <filesystem>
#include <string>

namespace sample
{
// Every file of the set passes through here: written below the output directory (directories made
// on the way) and counted in the summary. False with one log line when a file cannot be written.
class set_writer
{
public:
    set_writer(std::filesystem::path root, sample_data_summary& summary);

    bool file(const std::string& relative, const bytes& content);
    bool texture(const texture_plan& plan, std::uint32_t seed);
    bool mesh(const std::string& relative, const mesh_model& model);

private:
    std::filesystem::path m_root;
    sample_data_summary& m_summary;
};

bool write_default_set(set_writer& out, sample_data_summary& summary);
bool write_scaled_set(set_writer& out, const sample_data_options& options, sample_data_summary& summary);
}  // namespace sample
