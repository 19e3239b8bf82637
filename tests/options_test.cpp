// Command-line options: values, errors that name the option, the help text.
#include "platform/app/Options.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace
{
// Feeds hand-written argument lists to the option parser and checks the fields it fills, its error
// text and the help text. Parse puts a program name in front, because the lists hold only options,
// and passes the parser's result straight back along with the Options object and error string the
// caller supplied. The parsing tests start from a new Options and an empty error, and so does each
// row of the bad-input table, so no value leaks from one case into the next.
bool Parse(std::vector<const char*> args, Options* o, std::string* error)
{
    args.insert(args.begin(), "catjar");
    return ParseOptions(static_cast<int>(args.size()), args.data(), o, error);
}
} // namespace

TEST(Options, ParsesValuesInBothForms)
{
    Options o;
    std::string error;
    // ASSERT ends the test on failure, so the fields below are not read from a half-parsed object.
    ASSERT_TRUE(Parse({"--headless", "--seconds", "12.5", "--seed=7", "--save-dir", "/tmp/x",
                       "--log-level=debug", "--conversion", "paid:facebook"},
                      &o, &error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.seconds, 12.5);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.saveDir, "/tmp/x");
    EXPECT_EQ(o.logLevel, LogLevel::Debug);
    EXPECT_EQ(o.conversion, "paid:facebook");
}

TEST(Options, BadInputNamesTheOption)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* mentions;
    };
    // Several numeric rows sit just past a limit: 18446744073709551616 is 2^64, one more than a
    // 64-bit unsigned value can hold, 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32
    // bits, and 1e309 is beyond the largest double.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--log-level", "loud"}, "--log-level"},
        {{"--conversion", "paid:"}, "--conversion"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "1e309"}, "--seconds"},
        {{"--at", "inf"}, "--at"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--frames", "99999999999999999999"}, "--frames"},
        {{"--scene", "4294967297"}, "--scene"},
        {{"--window-height", "99999999999"}, "--window-height"},
        {{"--headless=yes"}, "--headless"},
        {{"--autoplay=0"}, "--autoplay"},
    };
    for (const auto& c : cases)
    {
        Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &o, &error));
        // Only the option's name has to appear, so the rest of the message may be reworded freely.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(Options, HelpListsTheMainOptions)
{
    std::string help = OptionsHelp();
    for (const char* name : {"--headless", "--frames", "--seconds", "--seed", "--save-dir", "--log-level"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}
