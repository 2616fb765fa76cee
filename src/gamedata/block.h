#pragma once
// The block tree of ATR and ATI files. One block, in a file or in a container's payload, with no
// alignment, gap or end marker between blocks:
//   header type   1 byte    selects the header length L and the width of the size field
//   header bytes  L bytes   flag byte, size field (little-endian), sometimes two extra bytes, and
//                           last the name length (never read; only the ACTOR / ACTOR_VARIABLES
//                           header change sets it)
//   name          n + 1     characters, then NUL; selects the block type
//   payload       S bytes   S from the size field; in a container: an optional post-header string
//                           (length byte, characters, NUL), then the child blocks
//
//   type        L  size field           post-header string                   written
//   0x03        2  byte 0 (8 bits)      never                                yes
//   0x41..0x42  3  byte 1 (8 bits)      when header byte 0 is 0              yes
//   0x43..0x48  3  byte 1 (8 bits)      never                                yes
//   0x49        3  byte 1 (8 bits)      never                                no
//   0x4A..0x4D  3  byte 1 (8 bits)      never (0x4E cannot be read)          yes
//   0x4F        3  byte 1 (8 bits)      never                                yes
//   0x61        5  byte 1 (8 bits)      never                                yes
//   0x6C        5  byte 1 (8 bits)      never                                yes
//   0x81..0x82  4  bytes 1-2 (16 bits)  when the name is "ACTOR" or "PATH"   yes
//   0xA1        6  bytes 1-2 (16 bits)  never                                yes
//   0xC1        6  bytes 1-4 (32 bits)  when the name is "ACTOR" or "PATH"   no
//   0xC2        6  bytes 1-4 (32 bits)  when the name is "ACTOR" or "PATH"   yes
//   0xE1        8  bytes 1-4 (32 bits)  never                                yes
// Every other type cannot be read. A block whose type is not written, or whose payload outgrows its
// size field, fails to write, except ACTOR (moved to 0x82) and ACTOR_VARIABLES (moved to 0xA1).
//
// Blocks the editor does not interpret keep their bytes through reading and writing. A container's
// payload bytes that follow its last readable child are kept in `trailing` and written back after
// the rebuilt children, so an unchanged tree writes back byte for byte.
//
// A container that read children holds an empty payload afterwards: every write rebuilds it from the
// post-header string, the children and `trailing`, and nothing reads it before, so keeping the bytes
// would hold every child's bytes twice. Blocks inside an ACTOR_VARIABLES block are the exception:
// each is a variable whose payload the sidebar shows and edits as its value, container or not.
//
// Such a container's bytes can then change under its children (the memory editor and the value
// editors write into them in place). It keeps a fingerprint of its bytes as its children last
// matched them, and a write that finds the bytes changed reads its children again from them: when
// the blocks read back write the very bytes typed, they replace the old children; otherwise (a
// child's size that no longer fits, a post-header length byte that disagrees with the string, a
// child of a type that is never written) the container drops its children and its bytes are
// written as they stand, so that an edit is never lost or rewritten. An unchanged container is
// rebuilt from its children as any other, so edits made to the children themselves reach the file.
#include "gamedata/block_type_names.h"
#include "gamedata/byte_stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// Nesting deeper than this fails to read; nothing recurses further.
constexpr int max_block_depth = 256;
constexpr std::size_t ui_text_size = 1024;

// A block's payload: one byte_stream held in place, or none. Used like the owning pointer it
// replaces (->, *, get(), reset(), tests against null), without an allocation of its own per block.
class payload_stream
{
public:
    payload_stream() { m_stream.pos = absent; }
    payload_stream(const payload_stream&) = delete;
    payload_stream& operator=(const payload_stream&) = delete;

    explicit operator bool() const { return m_stream.pos != absent; }
    byte_stream* get() { return *this ? &m_stream : nullptr; }
    const byte_stream* get() const { return *this ? &m_stream : nullptr; }
    byte_stream* operator->() { return &m_stream; }
    const byte_stream* operator->() const { return &m_stream; }
    byte_stream& operator*() { return m_stream; }
    const byte_stream& operator*() const { return m_stream; }

    // The stream's content becomes the payload; null leaves none.
    payload_stream& operator=(std::unique_ptr<byte_stream> stream);
    payload_stream& operator=(byte_stream&& stream);
    payload_stream& operator=(std::nullptr_t);
    void reset() { *this = nullptr; }

private:
    static constexpr std::int32_t absent = -1;  // a cursor no stream has: no payload
    byte_stream m_stream;
};

inline bool operator==(const payload_stream& p, std::nullptr_t) { return !p; }
inline bool operator!=(const payload_stream& p, std::nullptr_t) { return static_cast<bool>(p); }

// A string that most blocks leave empty, held out of line so that an empty one costs one pointer.
class rare_string
{
public:
    rare_string() = default;
    rare_string(const rare_string& other) { *this = other.str(); }
    rare_string& operator=(const rare_string& other) { return *this = other.str(); }
    rare_string& operator=(const std::string& text);
    rare_string& operator=(const char* text) { return *this = std::string(text); }

    const std::string& str() const;
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return !m_text; }
    void clear() { m_text.reset(); }

private:
    std::unique_ptr<std::string> m_text;  // null while empty
};

inline bool operator==(const rare_string& a, const std::string& b) { return a.str() == b; }
inline bool operator==(const rare_string& a, const char* b) { return a.str() == b; }
inline bool operator!=(const rare_string& a, const std::string& b) { return a.str() != b; }
inline bool operator!=(const rare_string& a, const char* b) { return a.str() != b; }
std::ostream& operator<<(std::ostream& out, const rare_string& text);

// A block's name: one of the block type names (nearly every block's), held as a pointer into that
// table, or any other name, held out of line. Reads as the std::string it stands for.
class block_name
{
public:
    block_name() = default;
    block_name(const block_name& other) { *this = other; }
    block_name& operator=(const block_name& other);
    block_name& operator=(const std::string& text);
    block_name& operator=(const char* text) { return *this = std::string(text); }

    const std::string& str() const;
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }
    void clear();

private:
    const std::string* m_known = nullptr;  // an entry of block_type_names
    std::unique_ptr<std::string> m_other;   // a name the table lacks
};

inline bool operator==(const block_name& a, const block_name& b) { return a.str() == b.str(); }
inline bool operator!=(const block_name& a, const block_name& b) { return a.str() != b.str(); }
inline bool operator==(const block_name& a, const std::string& b) { return a.str() == b; }
inline bool operator==(const std::string& a, const block_name& b) { return a == b.str(); }
inline bool operator==(const block_name& a, const char* b) { return a.str() == b; }
inline bool operator!=(const block_name& a, const std::string& b) { return a.str() != b; }
inline bool operator!=(const std::string& a, const block_name& b) { return a != b.str(); }
inline bool operator!=(const block_name& a, const char* b) { return a.str() != b; }
inline std::string operator+(const std::string& a, const block_name& b) { return a + b.str(); }
inline std::string operator+(const char* a, const block_name& b) { return a + b.str(); }
inline std::string operator+(const block_name& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const block_name& a, const char* b) { return a.str() + b; }
std::ostream& operator<<(std::ostream& out, const block_name& name);

class block
{
public:
    std::uint8_t header_type = 0;
    bool ui_text_active = false;  // once set, every write of a leaf takes its payload's start from ui_text
    std::array<std::uint8_t, 8> header{};  // positions from L on stay 0
    std::int32_t block_type = block_type_none;
    block_name name;
    rare_string post_header_string;
    payload_stream payload;                        // owned; none after a failed read, create or clone
    std::vector<std::unique_ptr<block>> children;  // owned, in file order

    block() = default;
    ~block();
    block(const block&) = delete;
    block& operator=(const block&) = delete;

    // The text-edit buffer of a leaf: 1024 bytes, always NUL-terminated. Allocated on first use,
    // since almost no block is ever text-edited; an untouched buffer reads as all zeros.
    char* ui_text();
    const char* ui_text() const;

    // Reads one block, and the children of a container, at the stream's cursor into this empty block.
    // False for a header type that cannot be read, a payload that runs past the end, or nesting
    // deeper than max_block_depth.
    [[nodiscard]] bool read(byte_stream& stream);
    // The same for a top-level block of the file at `file_path`, whose bytes (with the end byte) the
    // stream holds: a payload that runs past the end of the file is logged with the file's name.
    [[nodiscard]] bool read(byte_stream& stream, const std::string& file_path);

    // Rebuilds the payload from the children (or the text being edited), settles the header type for
    // the size and writes the block to out. With out null nothing is written.
    [[nodiscard]] bool write(byte_stream* out);

    // A new block of type ACTOR, ID, POS, ROT, SCALE, NAME or ACTOR_VARIABLES; any other type gives
    // an empty block without payload.
    static std::unique_ptr<block> create(std::int32_t block_type);
    // A deep copy.
    static std::unique_ptr<block> clone(const block& source);

    // Destroys every child and returns how many there were; the payload stays as it was.
    int clear_children();
    // Copies the start of a leaf's payload into ui_text for editing as text.
    void begin_text_edit();
    std::string get_name() const { return name; }

    // Container payload bytes after the last child read; written back after the rebuilt children.
    const std::vector<std::uint8_t>& trailing() const;
    void set_trailing(std::vector<std::uint8_t> bytes);

    // Header layout for a header type: its length L, or -1 when the type cannot be read.
    static int header_length(std::uint8_t header_type);

private:
    bool read_at_depth(byte_stream& stream, int depth, bool in_variables);
    // Reads the children of a container from its payload, whose cursor stands after the post-header
    // string; the payload's bytes stay only `in_variables`.
    void read_children(int depth, bool in_variables);
    bool write_at_depth(byte_stream* out, int depth);
    // The payload made of the post-header string, the children and `trailing`; false when a child
    // fails to write. `has_string` tells whether it begins with a post-header string.
    bool rebuild_payload(byte_stream& rebuilt, int depth, bool& has_string);
    // Whether a container that keeps its bytes beside its children had those bytes changed since
    // the children last matched them.
    bool bytes_edited_under_children() const;
    // After such a change: the children read again from the bytes, or none when the bytes do not
    // write back as typed (the bytes then stand as the payload, as a leaf's). Either way the payload
    // is left as typed; `has_string` as for rebuild_payload when the children are read again.
    void take_edited_bytes(int depth, bool& has_string);
    void remember_bytes();
    static std::unique_ptr<block> clone_at_depth(const block& source, int depth);
    bool carries_post_header_string() const;

    // What few blocks have: trailing bytes and a text-edit buffer. Null while a block has neither.
    struct rare_parts
    {
        std::vector<std::uint8_t> trailing;
        std::unique_ptr<char[]> ui_text;  // null until first use
        bool keeps_bytes = false;         // a container inside actor variables: bytes beside children
        std::uint64_t bytes_print = 0;    // fingerprint of those bytes as the children last matched them
    };
    rare_parts& rare();

    std::unique_ptr<rare_parts> m_rare;
};
