// The configuration files' text, read and written without any file or application.
#include "config/configuration.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using zveditor::configuration;
using zveditor::display_type_maps;

// Pairs one config text with every field parse_config should leave in a fresh configuration; the
// label is shown through SCOPED_TRACE when a check fails.
struct value_case
{
    const char* what;
    const char* config;
    std::string game_data_path;
    std::string editor_data_path;
    std::int32_t res_x, res_y, pos_x, pos_y;
};

TEST(ConfigurationTest, NumbersAndDefaultsFollowTheRules)
{
    // Absent members keep 1200, 900, 100 and 150. A present res_x at or below zero becomes 1200,
    // and a present res_y at or below zero becomes 800, not 900: res_y -5 gives 800 while a
    // missing res_y gives 900. Reals truncate before these rules, so pos_y -0.9 becomes 0 and then
    // 100, and false becomes 0 and then 800. Key matching is case sensitive, so RES_X is ignored.
    const value_case cases[] = {
        {"empty object", "{}", "", "", 1200, 900, 100, 150},
        {"null counts as no members", "null", "", "", 1200, 900, 100, 150},
        {"empty array counts as no members", "[]", "", "", 1200, 900, 100, 150},
        {"zero and negative size", R"({"res_x": 0, "res_y": -5})", "", "", 1200, 800, 100, 150},
        {"reals truncate toward zero", R"({"res_x": 1280.9, "res_y": 719.99, "pos_x": 3.5})", "", "", 1280, 719, 3,
         150},
        {"negative real truncates to zero", R"({"res_x": -0.5, "pos_y": -0.9})", "", "", 1200, 900, 100, 100},
        {"exponent form", R"({"res_x": 1e3})", "", "", 1000, 900, 100, 150},
        {"truth values count as 1 and 0", R"({"res_x": true, "res_y": false})", "", "", 1, 800, 100, 150},
        {"position zero becomes 100", R"({"pos_x": 0, "pos_y": 0})", "", "", 1200, 900, 100, 100},
        {"32-bit extremes", R"({"res_x": 2147483647, "res_y": -2147483648})", "", "", 2147483647, 800, 100, 150},
        {"unrelated members of any kind", R"({"fullscreen": null, "RES_X": "big", "theme": [1]})", "", "", 1200, 900,
         100, 150},
        {"paths used as written", R"({"game_data_path": "D:/GameData/", "editor_data_path": "editor"})",
         "D:/GameData/", "editor", 1200, 900, 100, 150},
    };
    for (const value_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh configuration for each case, because parse_config keeps whatever it has already
        // assigned, so one case's values could otherwise leak into the next.
        configuration config;
        std::string error;
        // ASSERT ends this case on failure and prints the reason parse_config wrote into error.
        ASSERT_TRUE(zveditor::parse_config(c.config, config, error)) << error;
        EXPECT_EQ(config.game_data_path, c.game_data_path);
        EXPECT_EQ(config.editor_data_path, c.editor_data_path);
        EXPECT_EQ(config.res_x, c.res_x);
        EXPECT_EQ(config.res_y, c.res_y);
        EXPECT_EQ(config.pos_x, c.pos_x);
        EXPECT_EQ(config.pos_y, c.pos_y);
    }
}

TEST(ConfigurationTest, PathsAreAnnouncedInKeyOrder)
{
    configuration config;
    std::string error;
    // Messages logged from here on are returned by messages(), each ending in a newline.
    support::log_capture log;
    // The text lists game_data_path first, yet the editor message comes first, because members are
    // visited in sorted key order rather than as written. The path is logged exactly as given,
    // double slash included.
    ASSERT_TRUE(zveditor::parse_config(R"({"game_data_path": "D:/GameData//", "editor_data_path": "E:/editor"})",
                                       config, error));
    EXPECT_EQ(log.messages(), std::vector<std::string>({"Using 'E:/editor' as editor data directory\n",
                                                        "Using 'D:/GameData//' as game data directory\n"}));
}

// One text that must be rejected, together with the exact error string expected.
struct failure_case
{
    const char* what;
    const char* text;
    std::string reason;
};

TEST(ConfigurationTest, MalformedTextFailsWithTheReason)
{
    // Errors are the JSON library's exception text passed through unchanged, so these expectations
    // follow its wording character for character.
    const std::string parse_empty = "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
                                    "while parsing value - unexpected end of input; expected '[', '{', or a literal";
    // Scalars and non-empty arrays reach a member loop that asks each element for its key, and
    // that call fails. Null and an empty array pass because they yield no elements.
    const std::string not_object = "[json.exception.invalid_iterator.207] cannot use key() for non-object iterators";
    const std::string need_string_number = "[json.exception.type_error.302] type must be string, but is number";
    // A wrong type under a known key fails with the library's type error. An out-of-range number
    // gets the parser's own "name: value does not fit a 32-bit integer" text, with a real printed
    // in exponent form, so 1e20 appears as 1e+20. 1e400 already fails inside the library's parse,
    // before any range check.
    const failure_case config_cases[] = {
        {"empty", "", parse_empty},
        {"malformed", "{",
         "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing object key - "
         "unexpected end of input; expected string literal"},
        {"top-level string", R"("config")", not_object},
        {"top-level number", "5", not_object},
        {"top-level truth value", "true", not_object},
        {"top-level non-empty array", "[1]", not_object},
        {"game_data_path a number", R"({"game_data_path": 5})", need_string_number},
        {"editor_data_path null", R"({"editor_data_path": null})",
         "[json.exception.type_error.302] type must be string, but is null"},
        {"res_x a string", R"({"res_x": "1200"})", "[json.exception.type_error.302] type must be number, but is string"},
        {"res_y null", R"({"res_y": null})", "[json.exception.type_error.302] type must be number, but is null"},
        {"pos_x an array", R"({"pos_x": [1]})", "[json.exception.type_error.302] type must be number, but is array"},
        {"pos_y an object", R"({"pos_y": {}})", "[json.exception.type_error.302] type must be number, but is object"},
        {"integer beyond 32 bits", R"({"res_x": 3000000000})", "res_x: 3000000000 does not fit a 32-bit integer"},
        {"negative integer beyond 32 bits", R"({"pos_x": -2147483649})",
         "pos_x: -2147483649 does not fit a 32-bit integer"},
        {"real beyond 32 bits", R"({"res_y": 1e20})", "res_y: 1e+20 does not fit a 32-bit integer"},
        {"real the library cannot hold", R"({"res_y": 1e400})",
         "[json.exception.out_of_range.406] number overflow parsing '1e400'"},
    };
    for (const failure_case& c : config_cases)
    {
        SCOPED_TRACE(std::string("config.json: ") + c.what);
        configuration config;
        std::string error;
        // Only the result and the reason are checked here; what config holds after a failure is
        // covered by ValuesReadBeforeAFailureStay.
        EXPECT_FALSE(zveditor::parse_config(c.text, config, error));
        EXPECT_EQ(error, c.reason);
    }
    // parse_vars fails on the same empty and top-level inputs with the same text, and a value
    // under an av__ or ab__ key must be a string.
    const failure_case vars_cases[] = {
        {"empty", "", parse_empty},
        {"top-level array", R"([1])", not_object},
        {"av__ value a number", R"({"av__pos": 3})", need_string_number},
        {"ab__ value null", R"({"ab__ACTOR": null})", "[json.exception.type_error.302] type must be string, but is null"},
    };
    for (const failure_case& c : vars_cases)
    {
        SCOPED_TRACE(std::string("vars.json: ") + c.what);
        // A fresh display_type_maps for each case, so entries from an earlier case cannot reach
        // this one.
        display_type_maps types;
        std::string error;
        EXPECT_FALSE(zveditor::parse_vars(c.text, types, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(ConfigurationTest, ValuesReadBeforeAFailureStay)
{
    configuration config;
    std::string error;
    // In sorted key order editor_data_path is read first, then pos_x, then res_x, whose string
    // value fails. The first two assignments are kept, because a failure does not reset the
    // configuration.
    EXPECT_FALSE(zveditor::parse_config(R"({"editor_data_path": "E", "pos_x": 7, "res_x": "wide"})", config, error));
    EXPECT_EQ(config.editor_data_path, "E");
    EXPECT_EQ(config.pos_x, 7);  // the rules after reading never ran
}

// One vars text with the exact variable and block maps it must produce.
struct vars_case
{
    const char* what;
    const char* vars;
    std::map<std::string, std::string> var_types;
    std::map<std::string, std::string> block_types;
};

TEST(ConfigurationTest, VarsMembersBecomeDisplayTypes)
{
    // A key containing av__ anywhere becomes a variable type; otherwise one containing ab__
    // anywhere becomes a block type. Either way the name is the key minus its first four
    // characters, so xav__pos gives _pos and ab__av__x lands in variables as av__x. Keys matching
    // neither pattern are ignored whatever their values, and the two maps are separate, so one
    // name may appear in both.
    const vars_case cases[] = {
        {"only unrelated members", R"({"pos": 3, "AV__x": "Int", "av_x": "Int"})", {}, {}},
        {"empty object", "{}", {}, {}},
        {"plain entries", R"({"av__pos": "Vector3", "ab__ACTOR": "Raw"})", {{"pos", "Vector3"}}, {{"ACTOR", "Raw"}}},
        {"bare prefix names the empty block", R"({"ab__": "Text"})", {}, {{"", "Text"}}},
        {"first four characters dropped, not the prefix", R"({"xav__pos": "Int", "12ab__q": "Real"})",
         {{"_pos", "Int"}}, {{"__q", "Real"}}},
        {"av__ anywhere wins over ab__", R"({"ab__av__x": "Int"})", {{"av__x", "Int"}}, {}},
        {"same name for a variable and a block", R"({"av__id": "Int", "ab__id": "Raw"})", {{"id", "Int"}},
         {{"id", "Raw"}}},
        {"null counts as no members", "null", {}, {}},
    };
    for (const vars_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        display_type_maps types;
        std::string error;
        ASSERT_TRUE(zveditor::parse_vars(c.vars, types, error)) << error;
        EXPECT_EQ(types.var_types, c.var_types);
        EXPECT_EQ(types.block_types, c.block_types);
    }
}

TEST(ConfigurationTest, ExactTextIsWritten)
{
    configuration config;
    config.editor_data_path = "E:/editor";
    config.game_data_path = "G:\\data \"main\"";
    // Each float is truncated toward zero: 720.9 becomes 720, 10.9 becomes 10 and 20.2 becomes 20.
    zveditor::set_window_geometry(config, 1280.0f, 720.9f, 10.9f, 20.2f);
    // Passing true gives compact text. Members come out in sorted key order, not assignment order,
    // with the backslash and quotes in the path escaped.
    EXPECT_EQ(zveditor::config_text(config, true),
              R"({"editor_data_path":"E:/editor","game_data_path":"G:\\data \"main\"",)"
              R"("pos_x":10,"pos_y":20,"res_x":1280,"res_y":720})");
    // The default form indents by four spaces, puts one member on each line and has no trailing
    // newline.
    EXPECT_EQ(zveditor::config_text(config), "{\n"
                                             "    \"editor_data_path\": \"E:/editor\",\n"
                                             "    \"game_data_path\": \"G:\\\\data \\\"main\\\"\",\n"
                                             "    \"pos_x\": 10,\n"
                                             "    \"pos_y\": 20,\n"
                                             "    \"res_x\": 1280,\n"
                                             "    \"res_y\": 720\n"
                                             "}");

    display_type_maps types;
    // Empty maps are written as an empty object.
    EXPECT_EQ(zveditor::vars_text(types), "{}");
    // A key byte that is not valid UTF-8 is replaced in the output rather than making the write
    // fail.
    types.var_types = {{"pos", "Vector3"}, {"id", "Int"}, {"bad\xff", "Text"}};
    types.block_types = {{"ACTOR", "Raw"}};
    // Both maps are written into one sorted object, so the ab__ entries come before all av__
    // entries.
    EXPECT_EQ(zveditor::vars_text(types), "{\n"
                                          "    \"ab__ACTOR\": \"Raw\",\n"
                                          "    \"av__bad\xef\xbf\xbd\": \"Text\",\n"
                                          "    \"av__id\": \"Int\",\n"
                                          "    \"av__pos\": \"Vector3\"\n"
                                          "}");
}

// The written_ fields are what set_window_geometry stores; the last four are what parse_config
// gives after config_text.
struct geometry_case
{
    const char* what;
    float width, height, x, y;
    std::int32_t written_res_x, written_res_y, written_pos_x, written_pos_y;
    std::int32_t res_x, res_y, pos_x, pos_y;  // after reading it back
};

TEST(ConfigurationTest, WindowGeometryIsWrittenAndReadBack)
{
    constexpr std::int32_t most = 2147483647;
    // A negative or NaN size is stored as 1200 and 800. A zero size is stored as 0 and only
    // becomes 1200 and 800 when read back. A negative or NaN position is stored as 0, which reads
    // back as 100. Values above the 32-bit range, infinity and 2147483648 included, saturate to
    // 2147483647, while values far below zero take the defaults rather than the minimum.
    const geometry_case cases[] = {
        {"ordinary", 1024.0f, 768.0f, 30.0f, 40.0f, 1024, 768, 30, 40, 1024, 768, 30, 40},
        {"negative size", -1.0f, -3.0f, 5.0f, 5.0f, 1200, 800, 5, 5, 1200, 800, 5, 5},
        {"negative position", 640.0f, 480.0f, -8.0f, -0.5f, 640, 480, 0, 0, 640, 480, 100, 100},
        {"position at the origin", 640.0f, 480.0f, 0.0f, 0.0f, 640, 480, 0, 0, 640, 480, 100, 100},
        {"size zero", 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, 1, 1, 1200, 800, 1, 1},
        {"beyond 32 bits", 3e9f, std::numeric_limits<float>::infinity(), 2147483648.0f, 1e20f, most, most, most,
         most, most, most, most, most},
        {"not a number", std::nanf(""), std::nanf(""), std::nanf(""), std::nanf(""), 1200, 800, 0, 0, 1200, 800, 100,
         100},
        {"far below zero", -3e9f, -1e20f, -std::numeric_limits<float>::infinity(), -3e9f, 1200, 800, 0, 0, 1200, 800,
         100, 100},
    };
    for (const geometry_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        configuration written;
        zveditor::set_window_geometry(written, c.width, c.height, c.x, c.y);
        EXPECT_EQ(written.res_x, c.written_res_x);
        EXPECT_EQ(written.res_y, c.written_res_y);
        EXPECT_EQ(written.pos_x, c.written_pos_x);
        EXPECT_EQ(written.pos_y, c.written_pos_y);

        configuration read;
        std::string error;
        // The round trip goes through the indented default text, so the read rules for zero sizes
        // and positions apply on top of what was written.
        ASSERT_TRUE(zveditor::parse_config(zveditor::config_text(written), read, error)) << error;
        EXPECT_EQ(read.res_x, c.res_x);
        EXPECT_EQ(read.res_y, c.res_y);
        EXPECT_EQ(read.pos_x, c.pos_x);
        EXPECT_EQ(read.pos_y, c.pos_y);
    }
}

TEST(ConfigurationTest, WrittenTextReadsBackToTheSameState)
{
    configuration config;
    config.game_data_path = "D:/GameData/";
    config.editor_data_path = "editor data";
    // Whole-valued floats, so the truncation in set_window_geometry does not change the numbers
    // checked below.
    zveditor::set_window_geometry(config, 1300.0f, 700.0f, 12.0f, 34.0f);
    display_type_maps types;
    // An empty variable name is written as the bare key av__, and dropping its four characters
    // reads it back as the empty name.
    types.var_types = {{"pos", "Vector3"}, {"", "Text"}};
    types.block_types = {{"ACTOR_VARIABLES", "Raw"}};

    configuration config_back;
    display_type_maps types_back;
    std::string error;
    // Both round trips must succeed, and every field and map entry must match the values set
    // above.
    ASSERT_TRUE(zveditor::parse_config(zveditor::config_text(config), config_back, error)) << error;
    ASSERT_TRUE(zveditor::parse_vars(zveditor::vars_text(types), types_back, error)) << error;
    EXPECT_EQ(config_back.game_data_path, config.game_data_path);
    EXPECT_EQ(config_back.editor_data_path, config.editor_data_path);
    EXPECT_EQ(config_back.res_x, 1300);
    EXPECT_EQ(config_back.res_y, 700);
    EXPECT_EQ(config_back.pos_x, 12);
    EXPECT_EQ(config_back.pos_y, 34);
    EXPECT_EQ(types_back.var_types, types.var_types);
    EXPECT_EQ(types_back.block_types, types.block_types);
}
}  // namespace
