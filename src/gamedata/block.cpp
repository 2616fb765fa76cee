#include "gamedata/block.h"

#include "log/log.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace
{
enum class post_string_rule
{
    never,
    when_byte_0_is_zero,   // header byte 0 (the flag byte) is 0
    when_actor_or_path,    // the block's name is "ACTOR" or "PATH"
};

// What a header type means, one row per line of the table in block.h. size_at is the header byte
// where the little-endian size field of size_width bytes starts. largest_written is the largest
// payload a block of the type is written with; 0 for types that are read but never written.
struct header_layout
{
    std::uint8_t first;
    std::uint8_t last;
    int length;
    int size_at;
    int size_width;
    post_string_rule post_string;
    std::uint64_t largest_written;
};

constexpr header_layout header_layouts[] = {
    {0x03, 0x03, 2, 0, 1, post_string_rule::never, 0xFF},
    {0x41, 0x42, 3, 1, 1, post_string_rule::when_byte_0_is_zero, 0xFF},
    {0x43, 0x48, 3, 1, 1, post_string_rule::never, 0xFF},
    {0x49, 0x49, 3, 1, 1, post_string_rule::never, 0},
    {0x4A, 0x4D, 3, 1, 1, post_string_rule::never, 0xFF},
    {0x4F, 0x4F, 3, 1, 1, post_string_rule::never, 0xFF},
    {0x61, 0x61, 5, 1, 1, post_string_rule::never, 0xFF},
    {0x6C, 0x6C, 5, 1, 1, post_string_rule::never, 0xFF},
    {0x81, 0x82, 4, 1, 2, post_string_rule::when_actor_or_path, 0xFFFF},
    {0xA1, 0xA1, 6, 1, 2, post_string_rule::never, 0xFFFF},
    {0xC1, 0xC1, 6, 1, 4, post_string_rule::when_actor_or_path, 0},
    {0xC2, 0xC2, 6, 1, 4, post_string_rule::when_actor_or_path, 0xFFFFFFFF},
    {0xE1, 0xE1, 8, 1, 4, post_string_rule::never, 0xFFFFFFFF},
};

// The row of a header type, or null for a type that cannot be read.
const header_layout* layout_of(std::uint8_t t)
{
    for (const header_layout& row : header_layouts)
    {
        if (t >= row.first && t <= row.last)
            return &row;
    }
    return nullptr;
}

std::uint32_t read_size_field(const header_layout& layout, const std::array<std::uint8_t, 8>& h)
{
    return little_endian(h.data() + layout.size_at, static_cast<std::size_t>(layout.size_width));
}

void store_size_field(const header_layout& layout, std::array<std::uint8_t, 8>& h, std::uint32_t size)
{
    for (int i = 0; i < layout.size_width; ++i)
        h[static_cast<std::size_t>(layout.size_at + i)] = static_cast<std::uint8_t>((size >> (8 * i)) & 0xFF);
}

const char zero_ui_text[ui_text_size] = {};
const std::string empty_string;
const std::vector<std::uint8_t> no_bytes;
}  // namespace

payload_stream& payload_stream::operator=(std::unique_ptr<byte_stream> stream)
{
    if (!stream)
        return *this = nullptr;
    return *this = std::move(*stream);
}

payload_stream& payload_stream::operator=(byte_stream&& stream)
{
    m_stream.bytes = std::move(stream.bytes);
    m_stream.pos = stream.pos;
    return *this;
}

payload_stream& payload_stream::operator=(std::nullptr_t)
{
    m_stream.bytes = byte_buffer();
    m_stream.pos = absent;
    return *this;
}

rare_string& rare_string::operator=(const std::string& text)
{
    if (text.empty())
        m_text.reset();
    else if (m_text)
        *m_text = text;
    else
        m_text = std::make_unique<std::string>(text);
    return *this;
}

const std::string& rare_string::str() const
{
    return m_text ? *m_text : empty_string;
}

std::ostream& operator<<(std::ostream& out, const rare_string& text)
{
    return out << text.str();
}

block_name& block_name::operator=(const block_name& other)
{
    if (this == &other)
        return *this;
    m_known = other.m_known;
    m_other = other.m_other ? std::make_unique<std::string>(*other.m_other) : nullptr;
    return *this;
}

block_name& block_name::operator=(const std::string& text)
{
    const std::int32_t type = block_type_from_name(text);
    if (type != block_type_none)
    {
        m_known = &block_type_names[static_cast<std::size_t>(type)];
        m_other.reset();
    }
    else if (text.empty())
        clear();
    else
    {
        m_known = nullptr;
        m_other = std::make_unique<std::string>(text);
    }
    return *this;
}

const std::string& block_name::str() const
{
    if (m_known != nullptr)
        return *m_known;
    return m_other ? *m_other : empty_string;
}

void block_name::clear()
{
    m_known = nullptr;
    m_other.reset();
}

std::ostream& operator<<(std::ostream& out, const block_name& name)
{
    return out << name.str();
}

int block::header_length(std::uint8_t t)
{
    const header_layout* layout = layout_of(t);
    return layout != nullptr ? layout->length : -1;
}

block::~block()
{
    // Children are torn down through a work list so that destroying a tree never recurses.
    std::vector<std::unique_ptr<block>> pending = std::move(children);
    while (!pending.empty())
    {
        std::unique_ptr<block> b = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<block>& c : b->children)
            pending.push_back(std::move(c));
        b->children.clear();
    }
}

block::rare_parts& block::rare()
{
    if (!m_rare)
        m_rare = std::make_unique<rare_parts>();
    return *m_rare;
}

char* block::ui_text()
{
    std::unique_ptr<char[]>& text = rare().ui_text;
    if (!text)
        text = std::make_unique<char[]>(ui_text_size);  // value-initialised: all zeros
    return text.get();
}

const char* block::ui_text() const
{
    return m_rare && m_rare->ui_text ? m_rare->ui_text.get() : zero_ui_text;
}

const std::vector<std::uint8_t>& block::trailing() const
{
    return m_rare ? m_rare->trailing : no_bytes;
}

void block::set_trailing(std::vector<std::uint8_t> bytes)
{
    if (bytes.empty() && !m_rare)
        return;
    rare().trailing = std::move(bytes);
}

bool block::carries_post_header_string() const
{
    const header_layout* layout = layout_of(header_type);
    switch (layout != nullptr ? layout->post_string : post_string_rule::never)
    {
    case post_string_rule::when_byte_0_is_zero:
        return header[0] == 0;
    case post_string_rule::when_actor_or_path:
        return name == "ACTOR" || name == "PATH";
    case post_string_rule::never:
        break;
    }
    return false;
}

// ---- reading ----

bool block::read(byte_stream& stream)
{
    return read_at_depth(stream, 1, false);
}

bool block::read(byte_stream& stream, const std::string& file_path)
{
    const std::size_t offset = static_cast<std::size_t>(stream.pos);
    if (read_at_depth(stream, 1, false))
        return true;
    // A top-level block whose type is known fails only when its payload runs past the end; the
    // cursor then stands after its name. The stream's end byte is no part of the file.
    const header_layout* layout = layout_of(header_type);
    if (layout != nullptr)
    {
        const std::size_t left = stream.remaining();
        log_message("WARNING: %s: block \"%s\" at offset %zu declares %u bytes, %zu left\n", file_path.c_str(),
                    name.c_str(), offset, read_size_field(*layout, header), left > 0 ? left - 1 : 0);
    }
    return false;
}

bool block::read_at_depth(byte_stream& stream, int depth, bool in_variables)
{
    if (depth > max_block_depth)
    {
        log_message("WARNING: Block at offset %d is nested deeper than %d levels; not read.\n", stream.pos,
                    max_block_depth);
        return false;
    }

    header_type = stream.get_u8();
    const header_layout* layout = layout_of(header_type);
    if (layout == nullptr)
    {
        log_message("Unknown block type 0x%2X.\n", header_type);
        return false;
    }
    // A header the stream cannot supply in full stays zero; reading goes on with the name.
    (void)stream.read_bytes(static_cast<std::size_t>(layout->length), header.data());
    name = stream.read_string(0);

    // The payload's bytes are copied straight into the block's own stream.
    const std::size_t size = read_size_field(*layout, header);
    if (size > stream.remaining())
        return false;
    {
        byte_stream taken;
        const std::uint8_t* from = stream.bytes.data() + stream.pos;
        taken.bytes.assign(from, from + size);
        stream.pos += static_cast<std::int32_t>(size);
        payload = std::move(taken);
    }

    if (carries_post_header_string())
    {
        (void)payload->get_u8();  // the length byte; the NUL ends the string
        post_header_string = payload->read_string(0);
    }
    block_type = block_type_from_name(name);

    if (is_container_block_type(block_type))
        read_children(depth, in_variables);
    payload->pos = 0;
    return true;
}

void block::read_children(int depth, bool in_variables)
{
    // The children are gathered in a list kept per nesting level and reused, then moved into a
    // list of exactly their number: one allocation per container instead of one per doubling.
    // Sized once for every depth, so no deeper reading moves the list this level holds.
    thread_local std::vector<std::vector<std::unique_ptr<block>>> gathered_by_depth(
        static_cast<std::size_t>(max_block_depth));
    std::size_t unread_from = static_cast<std::size_t>(payload->pos);
    const bool children_in_variables = in_variables || block_type == block_types::actor_variables;
    {
        std::vector<std::unique_ptr<block>>& gathered = gathered_by_depth[static_cast<std::size_t>(depth - 1)];
        gathered.clear();
        while (payload->pos + 1 < payload->size())
        {
            auto child = std::make_unique<block>();
            if (!child->read_at_depth(*payload, depth + 1, children_in_variables))
                break;  // the rest stays in `trailing`
            gathered.push_back(std::move(child));
            unread_from = static_cast<std::size_t>(payload->pos);
        }
        children.reserve(children.size() + gathered.size());
        for (std::unique_ptr<block>& child : gathered)
            children.push_back(std::move(child));
        gathered.clear();
    }
    if (unread_from < payload->bytes.size())
        set_trailing(std::vector<std::uint8_t>(payload->bytes.begin() + unread_from, payload->bytes.end()));
    if (!children.empty() && !in_variables)
        payload->bytes = byte_buffer();  // rebuilt by every write; see block.h
    else if (!children.empty())
    {
        rare().keeps_bytes = true;
        remember_bytes();
    }
}

// ---- writing ----

bool block::write(byte_stream* out)
{
    return write_at_depth(out, 1);
}

bool block::write_at_depth(byte_stream* out, int depth)
{
    log_message("Writing block %s (%s)...\n", name.c_str(), block_type_display_name(block_type));
    if (!payload)
        return false;
    if (depth > max_block_depth)
    {
        log_message("WARNING: Block %s is nested deeper than %d levels; not written.\n", name.c_str(),
                    max_block_depth);
        return false;
    }
    payload->pos = 0;

    // Whether the payload now begins with a post-header string: read with one, or rebuilt with one.
    bool has_string = carries_post_header_string();
    if (!children.empty() && bytes_edited_under_children())
    {
        // The payload already stands as written: the children read from it, or the bytes as typed.
        take_edited_bytes(depth, has_string);
    }
    else if (!children.empty())
    {
        byte_stream rebuilt;
        if (!rebuild_payload(rebuilt, depth, has_string))
            return false;
        payload = std::move(rebuilt);
        remember_bytes();
    }
    else if (ui_text_active)
    {
        payload->put_string(std::string(ui_text()));
    }

    payload->pos = 0;
    std::uint64_t size = static_cast<std::uint64_t>(payload->bytes.size());

    const header_layout* layout = layout_of(header_type);
    if (layout == nullptr || layout->largest_written == 0 || size > layout->largest_written)
    {
        if (block_type == block_types::actor)
        {
            header_type = 0x82;
            header[3] = 5;
        }
        else if (block_type == block_types::actor_variables)
        {
            header_type = 0xA1;
            header[5] = 15;
        }
        const bool resized = block_type == block_types::actor || block_type == block_types::actor_variables;
        // An ACTOR block whose old header type announced no post-header string gets an empty one
        // under 0x82, which announces it; otherwise its first child would be read as the string.
        if (resized && !has_string && carries_post_header_string())
        {
            payload->bytes.insert(payload->bytes.begin(), {0x00, 0x00});
            size += 2;
        }
        if (!resized || size > 0xFFFF)
        {
            log_message("Block size too large for header format and I don't know how to resize it!\n");
            log_message("size: %lu bytes - header type: 0x%2X (%d) - block id: %s - children: %d\n",
                        static_cast<unsigned long>(size), header_type, header_type, name.c_str(),
                        static_cast<int>(children.size()));
            return false;
        }
    }

    if (out == nullptr)
        return true;

    out->put_u8(header_type);
    log_message("Writing block header (0x%X)...\n", header_type);

    // The header type is settled and writable here, the resized ones included.
    layout = layout_of(header_type);
    store_size_field(*layout, header, static_cast<std::uint32_t>(size));
    out->put_bytes(static_cast<std::size_t>(layout->length), header.data());
    out->put_string(name);
    if (size > 0)
        out->put_bytes(static_cast<std::size_t>(size), payload->bytes.data());
    return true;
}

bool block::rebuild_payload(byte_stream& rebuilt, int depth, bool& has_string)
{
    has_string = false;
    // A block that carries a post-header string gets its length byte and NUL even when the string
    // is empty, or the next reading would take its first child for the string.
    if (!post_header_string.empty() || carries_post_header_string())
    {
        const std::size_t length = post_header_string.size();
        rebuilt.put_u8(static_cast<std::uint8_t>(length % 256));
        rebuilt.put_string(post_header_string);
        has_string = true;
    }
    for (std::unique_ptr<block>& child : children)
    {
        if (!child->write_at_depth(&rebuilt, depth + 1))
            return false;
    }
    rebuilt.put_bytes(trailing().size(), trailing().data());
    return true;
}

namespace
{
// FNV-1a over the bytes: tells bytes that were changed from bytes as they were.
std::uint64_t fingerprint(const byte_buffer& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes)
    {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}
}  // namespace

void block::remember_bytes()
{
    if (m_rare && m_rare->keeps_bytes && payload)
        m_rare->bytes_print = fingerprint(payload->bytes);
}

bool block::bytes_edited_under_children() const
{
    return m_rare && m_rare->keeps_bytes && payload && fingerprint(payload->bytes) != m_rare->bytes_print;
}

void block::take_edited_bytes(int depth, bool& has_string)
{
    // The children the typed bytes hold, read as a file's would be, into a block of this header.
    block reread;
    reread.header_type = header_type;
    reread.header = header;
    reread.name = name;
    reread.block_type = block_type;
    reread.payload = byte_stream();
    reread.payload->bytes = payload->bytes;
    if (reread.carries_post_header_string())
    {
        (void)reread.payload->get_u8();
        reread.post_header_string = reread.payload->read_string(0);
    }
    reread.read_children(depth, true);

    byte_stream rebuilt;
    bool rebuilt_has_string = false;
    if (reread.rebuild_payload(rebuilt, depth, rebuilt_has_string) && rebuilt.bytes == payload->bytes)
    {
        children = std::move(reread.children);
        post_header_string = reread.post_header_string;
        set_trailing(reread.trailing());
        has_string = rebuilt_has_string;
        remember_bytes();
        return;
    }
    // Rebuilding would change what was typed: the bytes are kept as they are, as a leaf's would be.
    log_message("WARNING: The edited bytes of block %s do not read back as the blocks they held; they are saved "
                "as typed.\n",
                name.c_str());
    children.clear();
    set_trailing({});
    m_rare->keeps_bytes = false;
}

// ---- creating, copying, editing ----

std::unique_ptr<block> block::create(std::int32_t block_type)
{
    struct template_row
    {
        std::int32_t type;
        const char* name;
        std::uint8_t header_type;
        std::array<std::uint8_t, 8> header;
    };
    static const template_row templates[] = {
        {block_types::actor, "ACTOR", 0x82, {0x00, 0x00, 0x00, 0x05}},
        {block_types::id, "ID", 0x45, {0x01, 0x01, 0x02}},
        {block_types::pos, "POS", 0x4A, {0x01, 0x0C, 0x03}},
        {block_types::rot, "ROT", 0x4A, {0x01, 0x0C, 0x03}},
        {block_types::scale, "SCALE", 0x4A, {0x01, 0x0C, 0x05}},
        {block_types::name, "NAME", 0x4B, {0x01, 0x00, 0x04}},
        {block_types::actor_variables, "ACTOR_VARIABLES", 0x61, {0x01, 0x00, 0x00, 0x00, 0x0F}},
    };

    auto out = std::make_unique<block>();
    for (const template_row& row : templates)
    {
        if (row.type != block_type)
            continue;
        out->header_type = row.header_type;
        out->header = row.header;
        out->name = row.name;
        out->block_type = block_type;
        out->payload = byte_stream();
        return out;
    }
    log_message("Can't create blocks of this type yet\n");
    return out;
}

std::unique_ptr<block> block::clone(const block& source)
{
    std::unique_ptr<block> copy = clone_at_depth(source, 1);
    return copy ? std::move(copy) : std::make_unique<block>();
}

// Null when the tree is nested too deeply to copy.
std::unique_ptr<block> block::clone_at_depth(const block& source, int depth)
{
    if (depth > max_block_depth)
    {
        log_message("Failed to copy block %s\n", source.name.c_str());
        return nullptr;
    }
    auto copy = std::make_unique<block>();
    copy->header_type = source.header_type;
    copy->header = source.header;
    copy->name = source.name;
    copy->block_type = source.block_type;
    copy->post_header_string = source.post_header_string;
    copy->set_trailing(source.trailing());
    if (source.m_rare && source.m_rare->keeps_bytes)
    {
        copy->rare().keeps_bytes = true;
        copy->m_rare->bytes_print = source.m_rare->bytes_print;
    }
    if (source.m_rare && source.m_rare->ui_text)
        std::memcpy(copy->ui_text(), source.m_rare->ui_text.get(), ui_text_size);
    copy->ui_text_active = source.ui_text_active;
    if (source.payload)
    {
        copy->payload = byte_stream();
        copy->payload->bytes = source.payload->bytes;
    }
    copy->children.reserve(source.children.size());
    for (const std::unique_ptr<block>& child : source.children)
    {
        std::unique_ptr<block> child_copy = clone_at_depth(*child, depth + 1);
        if (!child_copy)
            return nullptr;
        copy->children.push_back(std::move(child_copy));
    }
    return copy;
}

int block::clear_children()
{
    const int count = static_cast<int>(children.size());
    children.clear();
    return count;
}

void block::begin_text_edit()
{
    if (!children.empty())
    {
        log_message("You can't do that.\n");
        return;
    }
    if (ui_text_active || !payload)
        return;
    ui_text_active = true;
    char* text = ui_text();
    std::memset(text, 0, ui_text_size);
    const std::size_t count = std::min(payload->bytes.size(), ui_text_size - 1);
    if (count > 0)
        std::memcpy(text, payload->bytes.data(), count);
}
