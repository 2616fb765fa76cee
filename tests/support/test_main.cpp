// Every test binary runs inside a temporary working directory of its own, so that the log's
// "./log.txt" and anything else written relative to the working directory stay out of the tree.
#include "support/temp_dir.h"

#include "log/log.h"

#include <gtest/gtest.h>

#include <filesystem>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path source_dir = std::filesystem::current_path();
    int status = 0;
    {
        support::temp_dir work;
        std::filesystem::current_path(work.path());
        // The log opens "./log.txt" where its first message happens: make that here, not inside
        // whatever directory the first test that logs has moved into.
        (void)get_logger();
        status = RUN_ALL_TESTS();
        std::filesystem::current_path(source_dir);
    }
    return status;
}
