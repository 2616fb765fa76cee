/*
 * Tests for reading a byte stream into a tree of blocks and writing it back. They also cover the
 * growth of a block's header when its payload outgrows the size field, the log messages when a
 * write fails, and the templates, deep copies, child clearing and text editing that the block
 * editor relies on. Most tests read bytes with read_one, change something, and compare what
 * written produces against the bytes they expect. The aim in most of them is a byte-for-byte round
 * trip. support::log_capture collects the log lines so a test can check messages and their order.
 * The last test checks that an actor_variables list built from a read block matches one read
 * straight from the same payload.
 */
#include "gamedata/actor_variables.h"
#include "gamedata/block.h"

#include "writer/game_file_writer.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using support::bytes;
using support::cat;

namespace
{
// Wraps bytes in a byte_stream so block::read and actor_variables::read can consume them.
byte_stream stream_of(const bytes& b)
{
    byte_stream s;
    s.bytes = b;
    return s;
}

// Reads one block from the bytes; the block is empty (no payload) when reading failed.
std::unique_ptr<block> read_one(const bytes& b, bool expect_ok = true)
{
    // A failed read is recorded as a test failure unless expect_ok is false, but the block is
    // still returned. Failure tests can then check that its payload stayed null.
    byte_stream s = stream_of(b);
    // A fresh block for each call, so no state from an earlier read carries over.
    auto out = std::make_unique<block>();
    EXPECT_EQ(out->read(s), expect_ok);
    return out;
}

// Writes into a fresh stream and returns everything written. If the write fails, the test fails
// and the bytes returned are whatever reached the stream, which the failure tests expect to be
// nothing.
bytes written(block& b)
{
    byte_stream out;
    EXPECT_TRUE(b.write(&out));
    return out.bytes.to_vector();
}

// A leaf as the tests read it: header type 0x45, three header bytes whose second holds the payload
// size (1), the name ID with its terminator, then the one-byte payload.
const bytes id_block = {0x45, 0x01, 0x01, 0x02, 0x49, 0x44, 0x00, 0x07};
// An 0x82 container with a four-byte header whose size field reads 11. That is 3 bytes of
// post-header string (length 1, the string A, terminator) plus the 8 bytes of id_block as its only
// child.
const bytes actor_block = {0x82, 0x00, 0x0B, 0x00, 0x05, 0x41, 0x43, 0x54, 0x4F, 0x52, 0x00,
                           0x01, 0x41, 0x00, 0x45, 0x01, 0x01, 0x02, 0x49, 0x44, 0x00, 0x07};

// Gives a block a payload of the given size, filled with 0x20, so that a write must fit that size
// into the header. The block must already have a payload.
void set_payload(block& b, std::size_t size)
{
    b.payload->bytes.assign(size, 0x20);
}
}  // namespace

// ---- reading and writing unchanged blocks ----

TEST(BlockReadTest, LeafReadsAndWritesBackIdentical)
{
    auto b = read_one(id_block);
    EXPECT_EQ(b->header_type, 0x45);
    EXPECT_EQ(b->header[0], 0x01);
    EXPECT_EQ(b->header[1], 0x01);
    EXPECT_EQ(b->header[2], 0x02);
    EXPECT_EQ(b->name, "ID");
    // ID maps to block type 9, the same type that block::create(9) uses in CreateTemplates.
    EXPECT_EQ(b->block_type, 9);
    EXPECT_EQ(b->payload->bytes, (bytes{0x07}));
    EXPECT_TRUE(b->children.empty());
    EXPECT_EQ(written(*b), id_block);
}

TEST(BlockReadTest, ContainerWithPostHeaderStringRoundTrips)
{
    auto b = read_one(actor_block);
    EXPECT_EQ(b->block_type, 0);
    EXPECT_EQ(b->post_header_string, "A");
    ASSERT_EQ(b->children.size(), 1u);
    EXPECT_EQ(b->children[0]->name, "ID");
    // After the children are read, the container's payload cursor is left at the start.
    EXPECT_EQ(b->payload->pos, 0);
    // The post-header string and the child together must rebuild every byte, including the size
    // field of 11.
    EXPECT_EQ(written(*b), actor_block);
}

TEST(BlockReadTest, PostHeaderStringRule)
{
    // A support::block call's last argument changes whether a post-header string is read. The
    // cases below pair it with header type and name to fix which combinations read one.
    const bytes child = support::block(0x45, "ID", {0x07});
    struct
    {
        const char* what;
        bytes input;
        std::string expected_string;
        std::size_t expected_children;
    } cases[] = {
        {"0x42 NODE, flag 0", support::block(0x42, "NODE", cat({support::post_header("xy"), child}), 0), "xy", 1},
        {"0x42 NODE, flag 1", support::block(0x42, "NODE", child, 1), "", 1},
        {"0x82 NODE never", support::block(0x82, "NODE", child, 0), "", 1},
        {"0x82 PATH", support::block(0x82, "PATH", cat({support::post_header("p"), child}), 1), "p", 1},
        {"0xC2 ACTOR", support::block(0xC2, "ACTOR", cat({support::post_header("q"), child}), 1), "q", 1},
        {"0x41 leaf with flag 0", support::block(0x41, "HEALTH", support::post_header("z"), 0), "z", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case counts one child or none, so a string read where none belongs would swallow
        // the ID child's bytes and change the count.
        auto b = read_one(c.input);
        EXPECT_EQ(b->post_header_string, c.expected_string);
        EXPECT_EQ(b->children.size(), c.expected_children);
        // The string is written back only where it was read, so each input returns unchanged.
        EXPECT_EQ(written(*b), c.input);
    }
}

TEST(BlockReadTest, EveryReadableHeaderTypeRoundTrips)
{
    // Covers every possible header type. A negative header_length marks a type that cannot be
    // read.
    for (int t = 0; t < 256; ++t)
    {
        const auto type = static_cast<std::uint8_t>(t);
        // 0x49 is skipped because it fails to write even when empty, and 0xC1 because a write
        // always turns it into 0x82 (both tested below), so neither can round-trip.
        if (block::header_length(type) < 0 || type == 0x49 || type == 0xC1)
            continue;
        SCOPED_TRACE(t);
        // 0x03 keeps its payload size in header byte 0, which is why its header is written by hand
        // here: the first byte, 0x03, matches the three payload bytes.
        const bytes input = type == 0x03 ? support::raw_block(0x03, {0x03, 0x5A}, "HP", {1, 2, 3})
                                         : support::block(type, "GRND_Y", {1, 2, 3});
        auto b = read_one(input);
        EXPECT_EQ(b->payload->bytes, (bytes{1, 2, 3}));
        EXPECT_EQ(written(*b), input);
    }
}

// Bytes at the end of an ACTOR_VARIABLES payload that do not read as another child are kept as
// trailing() and written after the children. 0x4E is an unknown type (see ReadFailures), and the
// third case gives a leaf a size of 9 with only one byte left.
TEST(BlockReadTest, TrailingContainerBytesAreKept)
{
    const bytes child = support::block(0x45, "ID", {0x07});
    struct
    {
        const char* what;
        bytes payload;
        std::size_t children;
        bytes trailing;
    } cases[] = {
        {"one byte after the last child", cat({child, {0xAB}}), 1, {0xAB}},
        {"a child that fails to read", cat({child, {0x4E, 0x01, 0x02}}), 1, {0x4E, 0x01, 0x02}},
        {"a child whose payload runs past the end", cat({child, child, {0x45, 0x01, 0x09, 0x02, 0x41, 0x00, 0x01}}), 2,
         {0x45, 0x01, 0x09, 0x02, 0x41, 0x00, 0x01}},
        {"first child fails", {0x4E, 0x00, 0x00}, 0, {0x4E, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 0x61 is the ACTOR_VARIABLES header type used by create's template.
        const bytes input = support::block(0x61, "ACTOR_VARIABLES", c.payload);
        auto b = read_one(input);
        EXPECT_EQ(b->children.size(), c.children);
        EXPECT_EQ(b->trailing(), c.trailing);
        EXPECT_EQ(written(*b), input);
        // Rewritten after an edit of a child the bytes still follow the rebuilt children.
        if (!b->children.empty())
        {
            // The payload keeps its length of one byte, so no size field changes and only the
            // value byte differs.
            b->children[0]->payload->bytes = {0x08};
            bytes edited = input;
            // The search from byte 1 takes the first 0x07 in the file, which in these inputs is
            // the first ID child's value. The ID child's size field is 1 and the container's size
            // field is 9, 11 or 23 in these cases, so neither is 0x07.
            edited[static_cast<std::size_t>(std::find(edited.begin() + 1, edited.end(), 0x07) - edited.begin())] = 0x08;
            EXPECT_EQ(written(*b), edited);
        }
    }
}

// A container that read children holds none of their bytes a second time: its payload is empty and
// the write rebuilds it. A variable is the exception even when its name makes it a container, since
// the sidebar shows and edits its payload as the value. Either way the tree writes back unchanged.
TEST(BlockReadTest, ContainersDropTheirChildrensBytesButVariablesKeepThem)
{
    const bytes id = support::block(0x45, "ID", {0x07});
    // 0x4F is the variable header type used throughout these tests.
    const bytes node_variable = support::block(0x4F, "NODE", id);  // NODE is a container name
    const bytes variables = support::block(0x61, "ACTOR_VARIABLES", cat({node_variable, {0x09}}));
    // The leading three bytes are a post-header string of length 1, as in actor_block.
    const bytes actor = support::block(0xC2, "ACTOR", cat({{0x01, 0x41, 0x00}, id, variables}));
    auto b = read_one(actor);
    ASSERT_EQ(b->children.size(), 2u);
    // The ACTOR read its children, so its own payload holds none of their bytes.
    EXPECT_TRUE(b->payload->bytes.empty());
    block& variables_block = *b->children[1];
    EXPECT_TRUE(variables_block.payload->bytes.empty());
    EXPECT_EQ(variables_block.trailing(), (bytes{0x09}));
    ASSERT_EQ(variables_block.children.size(), 1u);
    // The NODE variable keeps the whole ID block as its payload and still has it parsed as one
    // child.
    EXPECT_EQ(variables_block.children[0]->payload->bytes, id);
    EXPECT_EQ(variables_block.children[0]->children.size(), 1u);

    actor_variables list;
    // The list taken from the read block sees the same variable bytes.
    EXPECT_TRUE(list.read_from(variables_block));
    ASSERT_EQ(list.variables.size(), 1u);
    EXPECT_EQ(list.variables[0]->payload->bytes, id);

    EXPECT_EQ(written(*b), actor);
    EXPECT_EQ(written(*b), actor);  // and again from the rebuilt payloads
    // A clone of a freshly read tree must also write the same bytes.
    EXPECT_EQ(written(*block::clone(*read_one(actor))), actor);
}

namespace
{
// A variable's blocks, briefly: a block without children as its name and its payload in hex (or its
// size when longer than two bytes), one with children as its name and theirs in parentheses.
std::string shape_of(const std::vector<std::unique_ptr<block>>& blocks)
{
    std::string out;
    for (const std::unique_ptr<block>& b : blocks)
    {
        // Names are separated by one space, with no leading space before the first.
        out += (out.empty() ? "" : " ") + b->name;
        if (!b->children.empty())
        {
            out += "(" + shape_of(b->children) + ")";
            continue;
        }
        const byte_buffer& payload = b->payload->bytes;
        // Sixteen bytes hold a colon, up to four hex digits and a terminator, or a size form such
        // as ":12b". snprintf truncates anything longer.
        char piece[16];
        if (payload.size() > 2)
            std::snprintf(piece, sizeof piece, ":%zub", payload.size());
        else
        {
            piece[0] = ':';
            // Each snprintf writes two digits and a terminator, and the next digit pair overwrites
            // that terminator. For {0x07} the piece is ":07".
            for (std::size_t k = 0; k < payload.size(); ++k)
                std::snprintf(piece + 1 + 2 * k, 3, "%02X", payload[k]);
            // Terminates the piece explicitly, so an empty payload yields just ":".
            piece[1 + 2 * payload.size()] = '\0';
        }
        out += piece;
    }
    return out;
}
}  // namespace

// The sidebar's memory editor and value editors write a variable's bytes in place, also when the
// variable holds blocks (an EVENT variable). The write takes those bytes: as the variable's blocks
// read again when they write back as typed, else as they stand. Either way the file gets the bytes
// typed, and writing again changes nothing. Blocks edited in their own right, with the variable's
// bytes untouched, reach the file too. Each case is written from the variable list, as a save
// puts it into its ACTOR_VARIABLES block, and from the block that was read.
TEST(BlockWriteTest, EditedBytesOfAVariableWithBlocksAreWritten)
{
    // EVENT holds the leaf ID and the container CAUSE, which holds the leaf HEALTH. Offsets in
    // EVENT's payload: ID's header type 0, its size 2, its value 7; CAUSE's size 10; HEALTH's size
    // 20, its value 29.
    const bytes event_payload =
        cat({support::block(0x45, "ID", {0x07}), support::block(0x4F, "CAUSE", support::block(0x45, "HEALTH", {0x32}))});
    // The ID block takes offsets 0 to 7, so CAUSE begins at 8 and HEALTH at 18. These asserts stop
    // the test if support::block lays the bytes out differently.
    ASSERT_EQ(event_payload[7], 0x07);
    ASSERT_EQ(event_payload[29], 0x32);
    // The ACTOR_VARIABLES file as a save would hold it, with EVENT carrying the given payload and
    // a sibling HEALTH leaf after it. It yields both the input and each expected output.
    const auto file_of = [](const bytes& payload) {
        return support::block(0x61, "ACTOR_VARIABLES",
                              cat({support::block(0x4F, "EVENT", payload), support::block(0x45, "HEALTH", {0x05})}));
    };
    struct edit_case
    {
        const char* what;
        std::vector<std::pair<std::size_t, std::uint8_t>> typed;  // over EVENT's payload
        std::string shape;                                        // EVENT's blocks after the write
        bool kept_as_typed;  // the bytes do not write back as blocks: reported once, no blocks left
    };
    const edit_case cases[] = {
        {"nothing typed", {}, "ID:07 CAUSE(HEALTH:32)", false},
        {"a leaf's value", {{7, 0x09}}, "ID:09 CAUSE(HEALTH:32)", false},
        {"a value in the nested container", {{29, 0x40}}, "ID:07 CAUSE(HEALTH:40)", false},
        {"two values at once", {{7, 0x01}, {29, 0x02}}, "ID:01 CAUSE(HEALTH:02)", false},
        // The blocks that no longer fit stay as bytes after those read, as a file's would.
        {"a leaf's size past the end", {{2, 0x30}}, "", false},
        {"a nested leaf's size past its container", {{20, 0x05}}, "ID:07 CAUSE:12b", false},
        {"a leaf of a type never written", {{0, 0x49}}, "", true},
    };
    for (const edit_case& c : cases)
    {
        // Each case runs twice: through actor_variables::write_into, and straight from the block
        // the variable was read into.
        for (const bool from_list : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (from_list ? ", from the variable list" : ", from the block read"));
            // The expected payload is the original with the typed bytes applied, exactly as the
            // editor types them.
            bytes typed = event_payload;
            for (const auto& [at, value] : c.typed)
                typed[at] = value;
            // A fresh read for each run keeps edits from one run out of the next.
            auto variables_block = read_one(file_of(event_payload));
            actor_variables list;
            ASSERT_TRUE(list.read_from(*variables_block));
            // event refers either to the list's variable or to the tree's child. Both start with
            // the same bytes.
            block& event = from_list ? *list.variables[0] : *variables_block->children[0];
            ASSERT_EQ(event.payload->bytes, event_payload);
            for (const auto& [at, value] : c.typed)
                event.payload->bytes[at] = value;

            support::log_capture log;
            if (from_list)
            {
                // Only the list path has to carry the list back into the block before the block is
                // written.
                ASSERT_TRUE(list.write_into(*variables_block));
            }
            EXPECT_EQ(written(*variables_block), file_of(typed));
            // The second write must repeat the first. The blocks rebuilt from the typed bytes, or
            // the bytes kept as they are, are stable.
            EXPECT_EQ(written(*variables_block), file_of(typed)) << "written again";
            EXPECT_EQ(event.payload->bytes, typed);
            // The 0x30 case gives ID a size of 48 within the 30-byte EVENT payload, so no block is
            // read. The 20 case gives HEALTH a size of 5 with one byte left, so CAUSE keeps its 12
            // bytes as a leaf.
            EXPECT_EQ(shape_of(event.children), c.shape);
            // Only bytes that cannot be written back as blocks, here a 0x49 leaf, log the warning,
            // and then only once.
            EXPECT_EQ(support::lines_starting(log.messages(), "WARNING: The edited bytes of block EVENT"),
                      c.kept_as_typed ? 1u : 0u);
        }
    }

    // A block inside the variable edited in its own right, the variable's bytes untouched.
    auto variables_block = read_one(file_of(event_payload));
    block& event = *variables_block->children[0];
    // Edits HEALTH's value in the tree itself while EVENT's payload bytes stay as read.
    event.children[1]->children[0]->payload->bytes[0] = 0x41;
    bytes expected = event_payload;
    // Offset 29 is HEALTH's value within EVENT's payload, as given above.
    expected[29] = 0x41;
    EXPECT_EQ(written(*variables_block), file_of(expected));
}

TEST(BlockReadTest, ReadFailures)
{
    support::log_capture log;
    // 0x4E is not a readable header type. Reading stops with a single log line and no payload is
    // allocated.
    auto unknown = read_one({0x4E, 0x01, 0x00, 0x01, 0x41, 0x00}, false);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Unknown block type 0x4E.\n"}));
    EXPECT_EQ(unknown->payload, nullptr);

    // The size field says 5, but only one payload byte follows, so the read fails and leaves the
    // payload null.
    byte_stream s = stream_of({0x45, 0x01, 0x05, 0x02, 0x49, 0x44, 0x00, 0x07});
    block past_end;
    EXPECT_FALSE(past_end.read(s));
    EXPECT_EQ(past_end.payload, nullptr);

    // A header the stream cannot supply stays zero: size 0, and the name is read from what is left.
    auto short_header = read_one({0x61, 0x41, 0x42, 0x00});
    // An 0x61 header needs more bytes than the three that follow the type byte.
    EXPECT_EQ(short_header->header, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(short_header->name, "AB");
    EXPECT_TRUE(short_header->payload->bytes.empty());
}

TEST(BlockReadTest, NestingDeeperThanTheLimitFailsWithoutLosingBytes)
{
    // 300 nested NODE containers around one leaf.
    bytes tree = support::block(0x45, "ID", {0x07});
    // Each turn wraps the tree in one more container, so the leaf ends up 301 levels down.
    for (int i = 0; i < 300; ++i)
        tree = support::block(0xC2, "NODE", tree);
    support::log_capture log;
    auto root = read_one(tree);
    int depth = 1;
    // Counts levels along the first child from the root, with the root as level 1.
    for (block* b = root.get(); !b->children.empty(); b = b->children[0].get())
        ++depth;
    EXPECT_EQ(depth, max_block_depth);
    // The warning names offset 0 within the block's own payload stream.
    EXPECT_TRUE(log.contains("WARNING: Block at offset 0 is nested deeper than 256 levels; not read.\n"));
    // The block at the limit keeps its unread bytes as payload, so the whole tree writes back byte
    // for byte, and so does a clone.
    EXPECT_EQ(written(*root), tree);
    auto copy = block::clone(*root);
    EXPECT_EQ(written(*copy), tree);
}

TEST(BlockReadTest, DeepTreesBuiltInMemoryNeitherOverflowNorWrite)
{
    auto root = block::create(block_types::actor);
    block* at = root.get();
    // Builds a chain of 200001 blocks directly in memory, with no read and so no depth check on
    // the way in.
    for (int i = 0; i < 200000; ++i)
    {
        at->children.push_back(block::create(block_types::actor));
        at = at->children.back().get();
    }
    byte_stream out;
    // The write must fail and emit nothing, rather than recursing through every level.
    EXPECT_FALSE(root->write(&out));
    EXPECT_TRUE(out.bytes.empty());
    auto copy = block::clone(*root);
    // Cloning so deep a tree gives a block without a payload.
    EXPECT_EQ(copy->payload, nullptr);
    root.reset();  // must not recurse 200000 levels
}

// ---- writing ----

TEST(BlockWriteTest, SizeLimitsAndHeaderChanges)
{
    struct
    {
        const char* what;
        bytes input;
        std::size_t grown_to;
        bool ok;
        std::uint8_t header_type;
        bytes header;
    } cases[] = {
        {"ACTOR 0x42 grows to 0x82", support::raw_block(0x42, {0x00, 0x00, 0x05}, "ACTOR", {}), 300, true, 0x82,
         {0x00, 0x2C, 0x01, 0x05}},
        {"ACTOR_VARIABLES 0x61 grows to 0xA1", support::raw_block(0x61, {0x01, 0x00, 0x00, 0x00, 0x0F}, "ACTOR_VARIABLES", {}),
         256, true, 0xA1, {0x01, 0x00, 0x01, 0x00, 0x0F, 0x0F}},
        {"0x03 keeps its size in byte 0", support::raw_block(0x03, {0x00, 0x77}, "HP", {}), 255, true, 0x03, {0xFF, 0x77}},
        {"0xC1 ACTOR is always resized", support::raw_block(0xC1, {0x01, 0, 0, 0, 0, 5}, "ACTOR", {}), 0, true, 0x82,
         {0x01, 0x00, 0x00, 0x05}},
        {"0xE1 takes 32-bit sizes", support::block(0xE1, "DEFT", {}), 70000, true, 0xE1,
         {0x01, 0x70, 0x11, 0x01, 0x00, 0x00, 0x00, 0x04}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto b = read_one(c.input);
        set_payload(*b, c.grown_to);
        byte_stream out;
        ASSERT_EQ(b->write(&out), c.ok);
        EXPECT_EQ(b->header_type, c.header_type);
        // Only the leading header bytes are compared. The payload size is checked by reading the
        // output again.
        ASSERT_GE(out.bytes.size(), 1 + c.header.size());
        EXPECT_EQ(out.bytes[0], c.header_type);
        EXPECT_EQ(bytes(out.bytes.begin() + 1, out.bytes.begin() + 1 + static_cast<std::ptrdiff_t>(c.header.size())),
                  c.header);
        auto again = read_one(out.bytes.to_vector());
        EXPECT_EQ(again->payload->bytes.size(), c.grown_to);
    }
}

TEST(BlockWriteTest, TooLargeForTheHeaderFailsWithTwoMessages)
{
    struct
    {
        const char* what;
        bytes input;
        std::size_t grown_to;
        std::string detail;
        std::uint8_t header_type_after;
    } cases[] = {
        {"ID grown to 256", id_block, 256, "size: 256 bytes - header type: 0x45 (69) - block id: ID - children: 0\n", 0x45},
        {"ACTOR grown to 70000", support::raw_block(0x42, {0x00, 0x00, 0x05}, "ACTOR", {}), 70000,
         "size: 70000 bytes - header type: 0x82 (130) - block id: ACTOR - children: 0\n", 0x82},
        {"0x49 fails even empty", support::block(0x49, "TYPE", {}), 0,
         "size: 0 bytes - header type: 0x49 (73) - block id: TYPE - children: 0\n", 0x49},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto b = read_one(c.input);
        set_payload(*b, c.grown_to);
        support::log_capture log;
        byte_stream out;
        EXPECT_FALSE(b->write(&out));
        // A failed write leaves the stream untouched.
        EXPECT_TRUE(out.bytes.empty());
        const auto lines = log.messages();
        // Only the last two of the three log lines are checked.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], "Block size too large for header format and I don't know how to resize it!\n");
        EXPECT_EQ(lines[2], c.detail);
        EXPECT_EQ(b->header_type, c.header_type_after);
    }
}

TEST(BlockWriteTest, LongPostHeaderStringTakesItsLengthModulo256)
{
    auto b = block::create(block_types::actor);
    // The length byte keeps 300 modulo 256: 300 - 256 = 44 = 0x2C.
    b->post_header_string = std::string(300, 'p');
    b->children.push_back(block::create(block_types::id));
    b->children[0]->payload->bytes = {0x01};
    byte_stream out;
    ASSERT_TRUE(b->write(&out));
    // 0x82 header (4 bytes), "ACTOR\0", then the length byte.
    EXPECT_EQ(out.bytes[11], 0x2C);
}

TEST(BlockWriteTest, EmptyPostHeaderStringStaysReadable)
{
    // An empty post-header string must still be written so that the read finds the child after it,
    // not inside a misread string.
    auto b = block::create(block_types::actor);
    b->children.push_back(block::create(block_types::id));
    b->children[0]->payload->bytes = {0x05};
    const bytes out = written(*b);
    auto again = read_one(out);
    EXPECT_EQ(again->post_header_string, "");
    ASSERT_EQ(again->children.size(), 1u);
    EXPECT_EQ(again->children[0]->payload->bytes, (bytes{0x05}));
    EXPECT_EQ(written(*again), out);
}

TEST(BlockWriteTest, LogOrderAndWriteWithoutOutput)
{
    auto b = read_one(actor_block);
    support::log_capture log;
    (void)written(*b);
    // Each block logs its name first and its header last. The child's header comes before the
    // parent's header, which depends on the child's size.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Writing block ACTOR (ACTOR)...\n",
                                  "Writing block ID (unknown type)...\n",
                                  "Writing block header (0x45)...\n",
                                  "Writing block header (0x82)...\n",
                              }));
    log.clear();
    // Without a stream the write succeeds and logs everything except the root's header message.
    EXPECT_TRUE(b->write(nullptr));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Writing block ACTOR (ACTOR)...\n",
                                  "Writing block ID (unknown type)...\n",
                                  "Writing block header (0x45)...\n",
                              }));
    // A default block has no payload, so writing it fails.
    block no_payload;
    EXPECT_FALSE(no_payload.write(nullptr));
}

TEST(BlockWriteTest, TreeBuiltWithCreateReadsBack)
{
    auto actor = block::create(block_types::actor);
    actor->post_header_string = "Y:\\Data\\Actors\\Crate.atr";
    for (std::int32_t t : {block_types::id, block_types::pos, block_types::rot, block_types::scale, block_types::name,
                           block_types::actor_variables})
        actor->children.push_back(block::create(t));
    actor->children[0]->payload->bytes = {0x2A};
    actor->children[1]->payload->bytes = support::f32s({1.0f, 2.0f, 3.0f});
    actor->children[2]->payload->bytes = support::f32s({0.0f, 90.0f, 0.0f});
    actor->children[3]->payload->bytes = support::f32s({1.0f, 1.0f, 1.0f});
    actor->children[4]->payload->bytes = support::c_string("crate01");
    // ACTOR_VARIABLES gets its children from read bytes, since create has no template for those
    // variables.
    actor->children[5]->children.push_back(read_one(support::block(0x4F, "HEALTH", support::u32le(100))));
    actor->children[5]->children.push_back(read_one(support::block(0xA1, "NOTES", bytes(400, 'n'))));

    const bytes out = written(*actor);
    // 11 bytes go before the payload: the type byte, four header bytes and "ACTOR" with its
    // terminator.
    const bytes expected = support::raw_block(
        0x82, cat({{0x00}, support::u16le(static_cast<std::uint32_t>(out.size() - 11)), {0x05}}), "ACTOR",
        cat({support::post_header("Y:\\Data\\Actors\\Crate.atr"), support::raw_block(0x45, {0x01, 0x01, 0x02}, "ID", {0x2A}),
             support::raw_block(0x4A, {0x01, 0x0C, 0x03}, "POS", support::f32s({1.0f, 2.0f, 3.0f})),
             support::raw_block(0x4A, {0x01, 0x0C, 0x03}, "ROT", support::f32s({0.0f, 90.0f, 0.0f})),
             support::raw_block(0x4A, {0x01, 0x0C, 0x05}, "SCALE", support::f32s({1.0f, 1.0f, 1.0f})),
             support::raw_block(0x4B, {0x01, 0x08, 0x04}, "NAME", support::c_string("crate01")),
             // 15 + 413 = 428 bytes of variables: more than 0x61 can hold, so it became 0xA1.
             support::raw_block(0xA1, {0x01, 0xAC, 0x01, 0x00, 0x0F, 0x0F}, "ACTOR_VARIABLES",
                                cat({support::block(0x4F, "HEALTH", support::u32le(100)),
                                     support::block(0xA1, "NOTES", bytes(400, 'n'))}))}));
    ASSERT_EQ(out.size(), expected.size());
    // Compared byte by byte so a failure reports the first offset that differs.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << "at " << i;
    auto again = read_one(out);
    EXPECT_EQ(again->post_header_string, "Y:\\Data\\Actors\\Crate.atr");
    EXPECT_EQ(again->children.size(), 6u);
    EXPECT_EQ(written(*again), out);
}

// ---- create, clone, clear, text edit ----

TEST(BlockEditTest, CreateTemplates)
{
    struct
    {
        std::int32_t type;
        const char* name;
        std::uint8_t header_type;
        std::array<std::uint8_t, 8> header;
    } cases[] = {
        {0, "ACTOR", 0x82, {0x00, 0x00, 0x00, 0x05}},
        {9, "ID", 0x45, {0x01, 0x01, 0x02}},
        {10, "POS", 0x4A, {0x01, 0x0C, 0x03}},
        {11, "ROT", 0x4A, {0x01, 0x0C, 0x03}},
        {12, "SCALE", 0x4A, {0x01, 0x0C, 0x05}},
        {13, "NAME", 0x4B, {0x01, 0x00, 0x04}},
        {14, "ACTOR_VARIABLES", 0x61, {0x01, 0x00, 0x00, 0x00, 0x0F}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto b = block::create(c.type);
        EXPECT_EQ(b->name, c.name);
        EXPECT_EQ(b->header_type, c.header_type);
        EXPECT_EQ(b->header, c.header);
        EXPECT_EQ(b->block_type, c.type);
        ASSERT_NE(b->payload, nullptr);
        EXPECT_TRUE(b->payload->bytes.empty());
        EXPECT_FALSE(b->ui_text_active);
    }
    support::log_capture log;
    // Type 1 has no template. It logs once and yields a block with a zero header type, block type
    // 116 and no payload.
    auto none = block::create(1);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Can't create blocks of this type yet\n"}));
    EXPECT_EQ(none->header_type, 0);
    EXPECT_EQ(none->block_type, 116);
    EXPECT_EQ(none->payload, nullptr);
}

TEST(BlockEditTest, CloneIsDeepAndLeavesTheSourceCursor)
{
    auto source = read_one(actor_block);
    // Text editing is started on the child so the test can check that the copy carries ui_text
    // over.
    source->children[0]->begin_text_edit();
    // The source cursor is moved to show that clone neither resets it nor copies it.
    source->payload->pos = 3;
    auto copy = block::clone(*source);
    EXPECT_EQ(source->payload->pos, 3);
    EXPECT_EQ(copy->payload->pos, 0);
    EXPECT_NE(copy->payload.get(), source->payload.get());
    ASSERT_EQ(copy->children.size(), 1u);
    EXPECT_NE(copy->children[0].get(), source->children[0].get());
    EXPECT_TRUE(copy->children[0]->ui_text_active);
    EXPECT_EQ(std::memcmp(copy->children[0]->ui_text(), source->children[0]->ui_text(), ui_text_size), 0);
    // A change to the copy's bytes must not reach the source.
    copy->children[0]->payload->bytes[0] = 0x09;
    EXPECT_EQ(source->children[0]->payload->bytes[0], 0x07);

    block empty;
    // A block without a payload clones to one without a payload.
    auto empty_copy = block::clone(empty);
    EXPECT_EQ(empty_copy->payload, nullptr);
}

// Names of the block type table and other names read, compare, copy and write back alike.
TEST(BlockEditTest, NamesInAndOutsideTheTypeTable)
{
    // Table names, names outside the table, lower case and the empty name are all handled alike.
    for (const std::string name : {"POS", "LINK", "BOBHEIGHT", "pos", ""})
    {
        SCOPED_TRACE(name);
        // A 0x45 leaf with the name's C string and the value 0x07.
        const bytes file = cat({{0x45, 0x01, 0x01, 0x02}, support::c_string(name), {0x07}});
        auto b = read_one(file);
        EXPECT_EQ(b->name, name);
        EXPECT_EQ(b->get_name(), name);
        EXPECT_EQ(b->name.size(), name.size());
        EXPECT_EQ(written(*b), file);

        auto copy = block::clone(*b);
        // Renaming the copy must leave the source's name alone.
        copy->name = "OTHER";
        EXPECT_EQ(b->name, name) << "a copy's name is its own";
        copy->name = b->name;
        EXPECT_EQ(copy->name, name);
    }
}

TEST(BlockEditTest, ClearChildrenKeepsThePayload)
{
    const bytes child = support::block(0x45, "ID", {0x07});
    auto b = read_one(support::block(0xC2, "NODES", cat({child, child, child})));
    const bytes payload_before = b->payload->bytes.to_vector();
    // Returns the number of children removed, 3 here.
    EXPECT_EQ(b->clear_children(), 3);
    EXPECT_TRUE(b->children.empty());
    EXPECT_EQ(b->payload->bytes, payload_before);
}

TEST(BlockEditTest, TextEdit)
{
    auto big = read_one(support::block(0xC2, "DEFT", bytes(2000, 'a')));
    big->begin_text_edit();
    EXPECT_TRUE(big->ui_text_active);
    // A 2000-byte payload is cut to 1023 characters of text.
    EXPECT_EQ(std::strlen(big->ui_text()), 1023u);

    auto leaf = read_one(support::block(0x4B, "NAME", support::c_string("LONGNAME")));
    leaf->begin_text_edit();
    EXPECT_STREQ(leaf->ui_text(), "LONGNAME");
    std::strcpy(leaf->ui_text(), "AB");
    // A second begin_text_edit keeps the text already being edited.
    leaf->begin_text_edit();  // a text being edited stays
    EXPECT_STREQ(leaf->ui_text(), "AB");
    const bytes out = written(*leaf);
    // The shorter text and its terminator overwrite the start of the old payload, which keeps its
    // nine bytes.
    EXPECT_EQ(read_one(out)->payload->bytes, (bytes{0x41, 0x42, 0x00, 0x47, 0x4E, 0x41, 0x4D, 0x45, 0x00}));

    // The text may also grow the payload.
    std::strcpy(leaf->ui_text(), "ABCDEFGHIJKL");
    // A text longer than the payload grows it to the text plus its terminator.
    EXPECT_EQ(read_one(written(*leaf))->payload->bytes, support::c_string("ABCDEFGHIJKL"));

    auto container = read_one(actor_block);
    support::log_capture log;
    container->begin_text_edit();
    // A container refuses text editing with one log line and stays inactive.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"You can't do that.\n"}));
    EXPECT_FALSE(container->ui_text_active);
}

// The list built from a read ACTOR_VARIABLES block is the list read from its payload: the same
// variables, spin values and result, also for a stray byte and for a variable that cannot be read.
TEST(ActorVariablesTest, ListFromTheReadBlockMatchesReadingThePayload)
{
    const bytes health = support::block(0x4F, "HEALTH", support::u32le(100));
    const bytes spiny = support::block(0x4F, "SPINY", support::u32le(0x01020304));
    // SPINX with only two payload bytes checks how a short spin value is handled.
    const bytes short_spinx = support::block(0x4F, "SPINX", {0x05, 0x06});
    const struct
    {
        const char* what;
        bytes payload;
    } cases[] = {
        {"empty", {}},
        {"one stray byte", {0x07}},
        {"variables", cat({health, spiny, short_spinx})},
        {"variables and a stray byte", cat({health, spiny, {0x07}})},
        {"second variable unreadable", cat({health, {0x4E, 0x41, 0x00, 0x00}, spiny})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bytes whole = support::block(0x61, "ACTOR_VARIABLES", c.payload);
        support::log_capture log;
        auto variables_block = read_one(whole);
        actor_variables from_block;
        const bool from_block_ok = from_block.read_from(*variables_block);

        // The reference list is read straight from the bare payload, with no enclosing block.
        byte_stream payload = stream_of(c.payload);
        actor_variables from_payload;
        const bool from_payload_ok = from_payload.read(payload);

        EXPECT_EQ(from_block_ok, from_payload_ok);
        EXPECT_EQ(from_block.spin_x, from_payload.spin_x);
        EXPECT_EQ(from_block.spin_y, from_payload.spin_y);
        ASSERT_EQ(from_block.variables.size(), from_payload.variables.size());
        for (std::size_t i = 0; i < from_block.variables.size(); ++i)
        {
            EXPECT_EQ(from_block.variables[i]->name, from_payload.variables[i]->name);
            EXPECT_EQ(from_block.variables[i]->payload->bytes, from_payload.variables[i]->payload->bytes);
            EXPECT_EQ(from_block.variables[i]->block_type, from_payload.variables[i]->block_type);
        }
    }
}
