#include "core/actor_categories.h"

#include <algorithm>

namespace
{
// The C library's white space and digits in the "C" locale, tested without <cctype>: its functions
// take an unsigned char value, and names hold bytes above 0x7F that a plain char turns negative.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

char to_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Digit runs with a leading zero: compared digit by digit from the left, like decimal fractions.
int compare_left_aligned(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const bool a_digit = is_digit(*a);
        const bool b_digit = is_digit(*b);
        if (!a_digit && !b_digit)
            return 0;
        if (!a_digit)
            return -1;
        if (!b_digit)
            return 1;
        if (*a < *b)
            return -1;
        if (*a > *b)
            return 1;
    }
}

// Digit runs without a leading zero: the longer run is the greater number; runs of equal length
// are decided by their first differing digit, which is why that difference is only remembered.
int compare_right_aligned(const char* a, const char* b)
{
    int bias = 0;
    for (;; ++a, ++b)
    {
        const bool a_digit = is_digit(*a);
        const bool b_digit = is_digit(*b);
        if (!a_digit && !b_digit)
            return bias;
        if (!a_digit)
            return -1;
        if (!b_digit)
            return 1;
        if (bias == 0 && *a != *b)
            bias = *a < *b ? -1 : 1;
    }
}
}  // namespace

int natural_compare(const char* a, const char* b, bool fold_case)
{
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;)
    {
        while (is_space(a[i]))
            ++i;
        while (is_space(b[j]))
            ++j;
        char ca = a[i];
        char cb = b[j];

        if (is_digit(ca) && is_digit(cb))
        {
            const int result = ca == '0' || cb == '0' ? compare_left_aligned(a + i, b + j)
                                                      : compare_right_aligned(a + i, b + j);
            if (result != 0)
                return result;
        }

        if (ca == '\0' && cb == '\0')
            return 0;

        if (fold_case)
        {
            ca = to_upper(ca);
            cb = to_upper(cb);
        }
        // Compared as signed 8-bit values, as natural_compare promises: bytes 0x80 and above come
        // before every ASCII character, whether or not a plain char is signed on this platform.
        const auto sa = static_cast<signed char>(ca);
        const auto sb = static_cast<signed char>(cb);
        if (sa < sb)
            return -1;
        if (sa > sb)
            return 1;
        ++i;
        ++j;
    }
}

bool compare_category_names(const std::string& a, const std::string& b)
{
    return natural_compare(a.c_str(), b.c_str(), true) == -1;
}

void sort_category_names(std::vector<std::string>& names)
{
    // A merge sort: the natural order is not guaranteed to be a strict weak order for every byte
    // string a file may hold, and std::sort may step outside the range under such a comparison.
    std::stable_sort(names.begin(), names.end(), compare_category_names);
}

std::string category_label(const std::string& name, std::size_t item_count)
{
    return (name.empty() ? std::string("[no name]") : name) + " (" + std::to_string(item_count) + ")";
}

std::string actor_tile_label(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash);
}
