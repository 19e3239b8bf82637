// Designer data: the shipped tables load; a bad file names its file, entry and field.
#include "core/DesignData.h"
#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/sdk/SdkJson.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace
{
// Checks the loading of designer tables and the two JSON readers beneath the game data and the
// SDK. The shipped files serve both as the good case and as raw material: a test copies them to a
// temporary directory, spoils one value and expects the load to fail with a message that locates
// it. The remaining tests feed text straight to the readers. Failures come back as an empty result
// or false plus an error string, and the tests look for fragments of that string, not its full
// wording.
std::string ShippedDataDir()
{
    return platform::Paths::Resolve().installDir + "/data";
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the read fails,
// the test is marked failed and goes on with an empty object.
platform::Json ReadShipped(const std::string& name)
{
    std::string error;
    auto json = platform::LoadJsonFile(ShippedDataDir() + "/" + name, &error);
    EXPECT_TRUE(json.has_value()) << error;
    return json.value_or(platform::Json::object());
}
} // namespace

TEST(DesignData, ShippedTablesLoad)
{
    std::string error;
    auto data = DesignData::Load(ShippedDataDir(), &error);
    ASSERT_TRUE(data.has_value()) << error;
    // Skins are indexed by the enum's number, so the order of the sets in the file must match
    // TYPEEMOJI.
    EXPECT_EQ(data->skins[ToInt(TYPEEMOJI::Brainrotv2)].name, "Brainrotv2");
    EXPECT_EQ(data->spawnRows.size(), 6u);
    EXPECT_GE(data->backgrounds.size(), 20u); // a developer build owns 0..19
    for (const auto& set : data->skins)
    {
        // Sizes may vary by set within limits: 70 to 110 for the first piece and 380 to 460 for
        // piece 11.
        EXPECT_NEAR(set.pieces[0].size, 90.0f, 20.0f) << set.name;
        EXPECT_NEAR(set.pieces[11].size, 420.0f, 40.0f) << set.name;
    }
    // The two Brainrot casts speak: every piece has its own voice.
    for (TYPEEMOJI set : {TYPEEMOJI::Brainrot, TYPEEMOJI::Brainrotv2})
        for (const auto& piece : data->skins[ToInt(set)].pieces)
            EXPECT_NE(piece.soundType, SoundType::None) << piece.nameInEmoji;
}

TEST(DesignData, BadFilesNameFileEntryAndField)
{
    struct Case
    {
        const char* name;
        const char* file;
        // Edits the parsed file in place before it is written out for the case.
        std::function<void(platform::Json&)> spoil;
        // Every fragment must occur in the error text, in any order.
        std::vector<std::string> mentions;
    };
    // Indices in the expected messages count from zero, as in the edits. Swapping sets 0 and 1
    // leaves each valid in itself, so only a check of name against position can catch it. The two
    // large integers are 2^64-1 and 2^63; converted to signed 64 bits they would turn into -1 and
    // -9223372036854775808, so the message must show the number as written.
    const std::vector<Case> cases = {
        {"bad colour",
         "skins.json",
         [](platform::Json& j) { j["sets"][2]["pieces"][4]["color"] = "orange"; },
         {"skins.json", "sets[2].pieces[4]", "'color'"}},
        {"missing field",
         "skins.json",
         [](platform::Json& j) { j["sets"][0]["pieces"][0].erase("scoreEmoji"); },
         {"sets[0].pieces[0]", "'scoreEmoji'", "missing"}},
        {"sets out of order",
         "skins.json",
         [](platform::Json& j) { std::swap(j["sets"][0], j["sets"][1]); },
         {"sets[0]", "'name'"}},
        {"unknown voice",
         "skins.json",
         [](platform::Json& j) { j["sets"][6]["pieces"][3]["soundType"] = "Moo"; },
         {"sets[6].pieces[3]", "'soundType'"}},
        {"row without a positive rate",
         "spawn.json",
         [](platform::Json& j)
         {
             // Zeroes all seven rates, since a single positive one left over would not make the
             // row the case describes.
             for (const char* f : {"emoji1Rate", "emoji2Rate", "emoji3Rate", "emoji4Rate", "emoji5Rate",
                                   "emoji6Rate", "emoji7Rate"})
                 j["rate"][3][f] = 0.0;
         },
         {"spawn.json", "rate[3]", "positive"}},
        {"rate above one",
         "spawn.json",
         [](platform::Json& j) { j["rate"][0]["emoji2Rate"] = 1.5; },
         {"rate[0]", "'emoji2Rate'"}},
        {"line above the jar",
         "physics.json",
         [](platform::Json& j) { j["overflowLineHeight"] = 50.0; },
         {"physics.json", "'overflowLineHeight'"}},
        {"integer beyond 64 bits",
         "skins.json",
         [](platform::Json& j) { j["sets"][1]["pieces"][2]["scoreEmoji"] = 18446744073709551615ULL; },
         {"sets[1].pieces[2]", "'scoreEmoji'", "18446744073709551615"}},
        {"integer one past int64",
         "skins.json",
         [](platform::Json& j) { j["sets"][1]["pieces"][2]["scoreEmoji"] = 9223372036854775808ULL; },
         {"sets[1].pieces[2]", "'scoreEmoji'", "9223372036854775808"}},
        {"background colour",
         "backgrounds.json",
         [](platform::Json& j) { j["backgrounds"][5]["colors"][0] = 7; },
         {"backgrounds.json", "backgrounds[5]", "'colors'"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so no spoiled file carries over to the next.
        test::TempDir dir;
        // All four tables are written and only the named one is altered, which ties the failure to
        // that edit.
        for (const char* f : {"skins.json", "spawn.json", "physics.json", "backgrounds.json"})
        {
            platform::Json j = ReadShipped(f);
            if (std::string(f) == c.file) c.spoil(j);
            // The temporary stream is destroyed at the end of this statement, so the file is
            // flushed and closed before Load reads it.
            std::ofstream(dir.Path() + "/" + f) << j.dump();
        }
        std::string error;
        EXPECT_FALSE(DesignData::Load(dir.Path(), &error).has_value());
        for (const auto& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << error;
    }
}

TEST(Json, BothReadersRefuseATextWithANulByteWhereverItIs)
{
    using namespace std::string_literals;
    // The s suffix keeps the length of each literal; built from a plain char pointer, the strings
    // would end at their first NUL. The first NULs sit at offsets 9, 8, 8 and 0.
    const std::string kTexts[] = {
        "{\"a\": 1}\n\0\0\0"s,                                      // a file zeroed from there on
        "{\"a\": 1}\0{\"b\": ["s + std::string(100, '[') + "\"x\"", // hidden behind a NUL
        "{\"a\": \"x\0y\"}"s,                                       // inside a string
        "\0"s,
    };
    for (const std::string& text : kTexts)
    {
        SCOPED_TRACE(testing::PrintToString(text));
        std::string error;
        EXPECT_FALSE(platform::ParseJson(text, "skins.json", &error).has_value());
        // find returns the first NUL, so with several in a row the message must give the earliest
        // offset.
        EXPECT_NE(error.find("skins.json: a NUL byte at offset " + std::to_string(text.find('\0'))),
                  std::string::npos)
            << error;
        nlohmann::json sdk;
        // Cleared so that the check below cannot pass on the message left by the first reader.
        error.clear();
        EXPECT_FALSE(platform::sdk::ParseJson(text, &sdk, &error));
        EXPECT_NE(error.find("NUL byte"), std::string::npos) << error;
    }
}

TEST(Json, RejectsNestingDeeperThanTheLimit)
{
    // The brackets are balanced, which leaves depth as the only thing wrong with the text. 200
    // levels must be refused and 10 accepted.
    std::string deep(200, '[');
    deep += std::string(200, ']');
    std::string error;
    EXPECT_FALSE(platform::ParseJson(deep, "input", &error).has_value());
    EXPECT_NE(error.find("deeper"), std::string::npos);
    std::string fine = std::string(10, '[') + std::string(10, ']');
    EXPECT_TRUE(platform::ParseJson(fine, "input", &error).has_value());
    EXPECT_FALSE(platform::ParseJson("{\"a\":", "broken.json", &error).has_value());
    // The earlier calls used the name "input", so finding "broken.json" shows that the message
    // came from this call.
    EXPECT_NE(error.find("broken.json"), std::string::npos);
}
