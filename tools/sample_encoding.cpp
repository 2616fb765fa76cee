/*
 * Turns values into the byte lists that the ATR and ATI writers take: little-endian scalars
 * appended through the support helpers, actor variables as leaf blocks whose type byte selects the
 * payload form, and disk paths rewritten into the game's stored form. The file builders encode
 * each block with support::encode_block and wrap the results with the shared header byte.
 */
#include "sample_encoding.h"

#include <cstring>
#include <utility>

namespace sample
{
void put_u8(bytes& out, std::uint32_t v)
{
    // Only the low byte of v is kept, so 0x1FF appends 0xFF.
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void put_u16(bytes& out, std::uint32_t v)
{
    support::append(out, support::u16le(v));
}

void put_u32(bytes& out, std::uint32_t v)
{
    support::append(out, support::u32le(v));
}

void put_i32(bytes& out, std::int32_t v)
{
    put_u32(out, static_cast<std::uint32_t>(v));
}

void put_f32(bytes& out, float v)
{
    support::append(out, support::f32le(v));
}

void put_text(bytes& out, const std::string& s)
{
    support::append(out, support::text(s));
}

bytes floats(std::initializer_list<float> values)
{
    return support::f32s(values);
}

bytes counted_path(const std::string& s)
{
    return support::path_payload(s);
}

// The variable kinds differ only in type byte and payload: 0x44 one 32-bit integer, 0x47 one
// float, 0x43 one byte, 0x4C two 32-bit words, 0x4A three floats, 0x4D four floats and 0x4B
// NUL-terminated text.
node int_variable(const std::string& name, std::int32_t v)
{
    bytes b;
    put_i32(b, v);
    return leaf_node(0x44, name, b);
}

node float_variable(const std::string& name, float v)
{
    return leaf_node(0x47, name, floats({v}));
}

node byte_variable(const std::string& name, std::uint8_t v)
{
    return leaf_node(0x43, name, bytes{v});
}

node pair_variable(const std::string& name, std::uint32_t a, std::uint32_t b)
{
    bytes out;
    put_u32(out, a);
    put_u32(out, b);
    return leaf_node(0x4C, name, out);
}

node colour_variable(const std::string& name, float r, float g, float b)
{
    return leaf_node(0x4A, name, floats({r, g, b}));
}

node quad_variable(const std::string& name, float a, float b, float c, float d)
{
    return leaf_node(0x4D, name, floats({a, b, c, d}));
}

node text_variable(const std::string& name, const std::string& text)
{
    return leaf_node(0x4B, name, c_string(text));
}

node variables_block(std::vector<node> variables)
{
    return container_node(0x61, "ACTOR_VARIABLES", std::move(variables));
}

// Splits the path at each slash and rotates three letter-case forms across the parts, starting at
// variant. For example, "data/Meshes/Rock.msh" with variant 0 gives "Y:\DATA\Meshes\Rock.msh", and
// with variant 1 gives "Y:\Data\Meshes\ROCK.MSH".
std::string stored_path(const std::string& disk_path, std::size_t variant)
{
    std::string out = "Y:";
    std::size_t start = 0;
    std::size_t index = 0;
    // The <= takes the text after the last slash as well: find returns npos there, slash is
    // clamped to the size, and start then moves past the end, which ends the loop.
    while (start <= disk_path.size())
    {
        const std::size_t slash = std::min(disk_path.find('/', start), disk_path.size());
        std::string part = disk_path.substr(start, slash - start);
        switch ((index + variant) % 3)
        {
        case 0:
            for (char& c : part)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            break;
        case 1:
            for (std::size_t i = 0; i < part.size(); ++i)
            {
                char& c = part[i];
                if (i == 0 && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                else if (i > 0 && c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
            break;
        default:
            break;  // as on disk
        }
        out += "\\" + part;
        start = slash + 1;
        ++index;
    }
    return out;
}

std::string with_extension(const std::string& path, const std::string& extension)
{
    // For example, ("a/b.dds", ".tga") gives "a/b.tga". Without any dot, rfind returns npos and
    // substr keeps the whole path, so the extension is appended.
    const std::size_t dot = path.rfind('.');
    return path.substr(0, dot) + extension;
}

bytes atr_file(const node& root)
{
    return support::atr_file(support::encode_block(root), file_header_byte);
}

bytes ati_file(const std::vector<node>& blocks)
{
    std::vector<bytes> encoded;
    encoded.reserve(blocks.size());
    // Each block is encoded on its own, and the ATI writer receives them as top-level blocks in
    // the given order.
    for (const node& b : blocks)
        encoded.push_back(support::encode_block(b));
    return support::ati_file(encoded, file_header_byte);
}
}  // namespace sample
