#pragma once
// What can stand where a reader expects a regular file: a pipe, a link to a device, a directory, and
// sparse files too long for a stream (holes cost no disk, so their length is free). Readers must
// refuse each of them without waiting, without reading a device's endless bytes and without taking
// more than a stream can hold.
//
//   for (const support::special_file kind : support::special_files)
//   {
//       SCOPED_TRACE(support::describe(kind));
//       support::make_special_file(path, kind);
//       EXPECT_TRUE(support::finishes_unaided(path, [&] { EXPECT_FALSE(read(path)); }));
//       std::filesystem::remove(path);
//   }
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace support
{
enum class special_file
{
    fifo,              // a named pipe with no writer: a blocking open waits for one for ever
    zero_device_link,  // a link to /dev/zero, which never ends
    directory,
    sparse_2_gib,      // 2^31 bytes: one more than a stream with its end byte can count
    sparse_3_gib,
};

inline constexpr std::array<special_file, 5> special_files = {
    special_file::fifo, special_file::zero_device_link, special_file::directory, special_file::sparse_2_gib,
    special_file::sparse_3_gib};

const char* describe(special_file kind);

// Puts `kind` at `path`, where nothing may exist yet. The sparse files begin with `head` (a header
// that claims what follows) and are holes after it.
void make_special_file(const std::filesystem::path& path, special_file kind,
                       const std::vector<std::uint8_t>& head = {});

// Runs `work` on a thread of its own and waits for it within a generous bound. Work still running
// then is taken to be held in the open of the pipe at `path` (when one is there): the pipe is opened
// for writing and closed again, which lets that open return and the read end, so a reader that waits
// fails its test instead of hanging the test program. True when the work finished by itself.
bool finishes_unaided(const std::filesystem::path& path, const std::function<void()>& work);
}  // namespace support
