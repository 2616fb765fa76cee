/*
 * Drives the sample-data command. parse_sample_data_arguments turns the command line into an
 * output directory and options. write_sample_data prepares that directory, hands a set_writer to
 * the default or the scaled set writer, and writes the marker file last. set_writer is the one
 * path every file takes: it joins the relative path to its root, creates parent directories,
 * writes the bytes and adds to the summary it shares with the set writers. prepare_output must run
 * before any file is written, because it may empty the directory.
 */
#include "sample_data.h"

#include "sample_content.h"
#include "log/log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace sample
{
set_writer::set_writer(fs::path root, sample_data_summary& summary) : m_root(std::move(root)), m_summary(summary)
{
}

// Every kind of failure (directory creation, open, a short write or a failed close) ends in the
// same single log line and false. The summary changes only after the whole file is written, so
// files and bytes count complete files only.
bool set_writer::file(const std::string& relative, const bytes& content)
{
    const fs::path target = m_root / relative;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // A directory error skips the open, which leaves f null; ok is then false and no fclose is
    // attempted.
    std::FILE* f = error ? nullptr : std::fopen(target.string().c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose runs even after a short write, so the handle is always released, and a failing close
    // also counts as a failed write.
    if ((f != nullptr && std::fclose(f) != 0) || !ok)
    {
        log_message("Failed to write sample file %s\n", target.string().c_str());
        return false;
    }
    ++m_summary.files;
    m_summary.bytes += content.size();
    return true;
}

bool set_writer::texture(const texture_plan& plan, std::uint32_t seed)
{
    // The count rises before the write; if the write fails, write_sample_data returns false and
    // this summary is never copied out.
    ++m_summary.texture_files;
    // Each texture is a 16 by 16 image; the seed makes its noise repeat exactly from run to run.
    return file(plan.disk_path, dds_image(plan, 16, seed));
}

bool set_writer::mesh(const std::string& relative, const mesh_model& model)
{
    ++m_summary.mesh_files;
    return file(relative, mesh_file(model));
}
}  // namespace sample

namespace
{
// There are four outcomes: a missing directory is created, an existing non-directory is refused,
// an empty directory is used as it is, and a non-empty one is emptied only when it holds the
// marker.
bool prepare_output(const fs::path& dir)
{
    std::error_code error;
    if (!fs::exists(dir, error))
    {
        fs::create_directories(dir, error);
        if (error)
        {
            log_message("Failed to create sample data directory %s: %s\n", dir.string().c_str(),
                        error.message().c_str());
            return false;
        }
        return true;
    }
    if (!fs::is_directory(dir, error))
    {
        log_message("Cannot write sample data to %s: it is not a directory\n", dir.string().c_str());
        return false;
    }
    if (fs::is_empty(dir, error))
        return true;
    // Only a directory we wrote ourselves is emptied; anything else might be someone's work.
    if (!fs::exists(dir / sample_data_marker, error))
    {
        log_message("Refusing to write sample data into %s: it is not empty and holds no earlier sample data\n",
                    dir.string().c_str());
        return false;
    }
    // Each top-level entry, the marker included, is removed. The first removal error stops the
    // loop and is reported below. An error while opening the iterator also lands in error and
    // yields an empty range.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
    {
        fs::remove_all(entry.path(), error);
        if (error)
            break;
    }
    if (error)
    {
        log_message("Failed to empty sample data directory %s: %s\n", dir.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// Accepts only 1 to 9 decimal digits, so the value stays below 10^9 and stoul can neither throw
// nor overflow. Signs, spaces and empty text are rejected; "007" parses to 7.
bool parse_count(const std::string& text, std::size_t& out_value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out_value = static_cast<std::size_t>(std::stoul(text));
    return true;
}
}  // namespace

// Builds into a local summary and copies it out only when every file, the marker included, was
// written, so a failed run leaves out_summary as it was.
bool write_sample_data(const std::string& output_dir, const sample_data_options& options,
                       sample_data_summary& out_summary)
{
    sample_data_summary summary;
    const fs::path root(output_dir);
    if (!prepare_output(root))
        return false;
    // The set writers fill levels and actors through summary, while out adds file and byte counts
    // to the same object.
    sample::set_writer out(root, summary);
    const bool ok = options.scaled ? sample::write_scaled_set(out, options, summary) : sample::write_default_set(out, summary);
    // The marker goes last: its presence says the set is complete (the build uses it as its stamp).
    if (!ok || !out.file(sample_data_marker, sample::c_string("Sample game data written by zv_make_sample_data; safe to delete.\n")))
        return false;
    out_summary = std::move(summary);
    return true;
}

// Results go to locals first and reach the out parameters only after every check passes. For
// example, {"out", "--actors", "5"} gives dir "out", scaled true, actors 5, and instances and
// vertices at their default of 1000.
bool parse_sample_data_arguments(const std::vector<std::string>& arguments, std::string& out_dir,
                                 sample_data_options& out_options, std::string& out_error)
{
    std::string dir;
    sample_data_options options;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& a = arguments[i];
        if (a == "--instances" || a == "--actors" || a == "--vertices")
        {
            std::size_t value = 0;
            // A missing value, or one that is not all digits (as in "--actors -3"), is an error;
            // the ++i below consumes a valid value.
            if (i + 1 >= arguments.size() || !parse_count(arguments[i + 1], value))
            {
                out_error = a + " needs a whole number";
                return false;
            }
            ++i;
            options.scaled = true;
            if (a == "--instances")
                options.instances = value;
            else if (a == "--actors")
                options.actors = value;
            else
                options.vertices = value;
        }
        else if (!a.empty() && a[0] == '-')
        {
            out_error = "unknown option " + a;
            return false;
        }
        else if (dir.empty())
        {
            dir = a;
        }
        else
        {
            out_error = "more than one output directory";
            return false;
        }
    }
    if (dir.empty())
    {
        out_error = "no output directory";
        return false;
    }
    // The defaults of 1000 always pass these checks; they reject values given on the command line,
    // such as --actors 0 or --vertices 3.
    if (options.actors < 1 || options.instances < 1)
    {
        out_error = "--instances and --actors must be at least 1";
        return false;
    }
    if (options.vertices < 4 || options.vertices > max_sample_vertices)
    {
        out_error = "--vertices must be between 4 and " + std::to_string(max_sample_vertices);
        return false;
    }
    out_dir = dir;
    out_options = options;
    return true;
}

