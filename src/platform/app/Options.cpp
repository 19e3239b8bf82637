/*
 * Turns command-line arguments into an Options value through one table, whose rows pair an
 * option's name and help with a function that checks the text and stores it. ParseOptions walks
 * argv, finds the row and calls its function, while OptionsHelp prints the same rows, so a new
 * option needs just a row and the field it fills. Parsing stops at the first bad argument, with
 * the options before it already stored.
 */
#include "platform/app/Options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace platform
{

namespace
{
// One row of the table; the name includes the leading dashes, as it is compared with the argument
// whole.
struct OptionDef
{
    const char* name;
    const char* argument; // null: a switch
    const char* help;
    // Gets the option's text, which is empty for a switch, and returns whether it is acceptable.
    // It may have written its field even when it returns false.
    std::function<bool(Options&, const std::string&)> apply;
};

// Whole numbers in [min, max]; out-of-range text (beyond long too) is refused, never clamped.
bool ToLong(const std::string& s, long* out, long min = LONG_MIN, long max = LONG_MAX)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // A leftover character refuses "12x" and "abc" alike. Empty text needs its own test, as end
    // then points at the terminating zero. On refusal the caller's value stays untouched.
    if (s.empty() || *end || errno == ERANGE || v < min || v > max) return false;
    *out = v;
    return true;
}

// Finite numbers only: "inf", "nan" and values beyond double (1e309) are refused.
bool ToDouble(const std::string& s, double* out)
{
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // strtod reads "inf" and "nan" without reporting an error, so ERANGE alone would let them
    // through.
    if (s.empty() || *end || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool ToSeed(const std::string& s, std::uint64_t* out)
{
    // Demanding a digit first also refuses empty text, a plus sign and leading spaces, so the
    // check after the conversion needs no test for empty.
    if (s.empty() || s[0] < '0' || s[0] > '9') return false; // strtoull would wrap "-1"
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    // The full 64-bit range is allowed: 18446744073709551615 passes, and one more sets ERANGE.
    if (*end || errno == ERANGE) return false;
    *out = v;
    return true;
}

const std::vector<OptionDef>& Defs()
{
    // Built on the first call and kept for the whole run, so pointers to its rows stay valid. A
    // switch returns the result of its own assignment, which is true and so cannot fail; the plain
    // text options store first and then refuse an empty value.
    static const std::vector<OptionDef> defs = {
        {"--help", nullptr, "show this help", [](Options& o, const std::string&) { return o.help = true; }},
        {"--version", nullptr, "print the version and the source revision",
         [](Options& o, const std::string&) { return o.version = true; }},
        {"--headless", nullptr, "run without a window or sound device, on a 60 fps manual clock",
         [](Options& o, const std::string&) { return o.headless = true; }},
        {"--frames", "N", "end after N frames",
         [](Options& o, const std::string& v) { return ToLong(v, &o.frames, 0); }},
        {"--seconds", "S", "end after S seconds of game time",
         [](Options& o, const std::string& v) { return ToDouble(v, &o.seconds) && o.seconds >= 0; }},
        {"--seed", "N", "seed the random source (default: from the clock)",
         [](Options& o, const std::string& v) { return ToSeed(v, &o.seed) && (o.seedGiven = true); }},
        {"--save-dir", "DIR", "keep saves, logs and state in DIR instead of the XDG directories",
         [](Options& o, const std::string& v) { return !(o.saveDir = v).empty(); }},
        {"--log-level", "LEVEL", "debug, warning (default), error or none, on stderr",
         [](Options& o, const std::string& v) { return ParseLogLevel(v, &o.logLevel); }},
        {"--renderer", "KIND", "auto (default), gl, software or none",
         [](Options& o, const std::string& v)
         {
             o.renderer = v;
             return v == "auto" || v == "gl" || v == "software" || v == "none";
         }},
        {"--screenshot", "FILE", "write a PNG of the frame given by --at (default: the last frame)",
         [](Options& o, const std::string& v) { return !(o.screenshot = v).empty(); }},
        {"--at", "SECONDS", "real time of the --screenshot frame (popups can stop game time)",
         [](Options& o, const std::string& v) { return ToDouble(v, &o.at) && o.at >= 0; }},
        {"--autoplay", nullptr, "drop pieces automatically",
         [](Options& o, const std::string&) { return o.autoplay = true; }},
        {"--developer", nullptr, "developer build: cheats and tool panels",
         [](Options& o, const std::string&) { return o.developer = true; }},
        {"--offline", nullptr, "behave as if there were no network",
         [](Options& o, const std::string&) { return o.offline = true; }},
        {"--remote-config", "FILE", "JSON file of remote variables the sandbox service serves",
         [](Options& o, const std::string& v) { return !(o.remoteConfig = v).empty(); }},
        {"--ads", "SPEC", "sandbox ad behaviour, e.g. fill=0.8,latency=1.5",
         [](Options& o, const std::string& v) { return !(o.ads = v).empty(); }},
        {"--conversion", "KIND",
         "install source the attribution sandbox reports: organic or paid:<media_source>",
         [](Options& o, const std::string& v)
         {
             o.conversion = v;
             // The rfind at position 0 is a prefix test, and the size check demands at least one
             // character after the colon: "paid:x" passes, "paid:" does not.
             return v == "organic" || (v.rfind("paid:", 0) == 0 && v.size() > 5);
         }},
        {"--open-from-notification", "TEXT", "start as if opened from a reminder with that text",
         [](Options& o, const std::string& v) { return !(o.openFromNotification = v).empty(); }},
        {"--deliver-reminders", nullptr,
         "show the reminders due in the last hour on the desktop, wait 5 minutes for a click, exit "
         "(the reminder timer's run; does nothing while a game runs)",
         [](Options& o, const std::string&) { return o.deliverReminders = true; }},
        {"--scene", "N", "start in the scene with build index N",
         [](Options& o, const std::string& v)
         {
             long n = 0;
             // The INT_MAX bound keeps the cast below lossless. Whether the scene exists is not
             // checked here; App::LoadStartScene warns and falls back to the lowest registered
             // index.
             if (!ToLong(v, &n, 0, INT_MAX)) return false;
             o.startScene = static_cast<int>(n);
             return true;
         }},
        {"--challenge", "N", "start the game scene in Challenge mode at level N (1 = the first)",
         [](Options& o, const std::string& v)
         {
             long n = 0;
             // Zero is refused because in the field it means that no challenge start was asked
             // for.
             if (!ToLong(v, &n) || n < 1 || n > 100000) return false;
             o.challengeLevel = static_cast<int>(n);
             return true;
         }},
        {"--stop-after-clears", "N", "with --autoplay in Challenge: end the run after N levels cleared",
         [](Options& o, const std::string& v)
         {
             long n = 0;
             if (!ToLong(v, &n) || n < 1 || n > 100000) return false;
             o.stopAfterClears = static_cast<int>(n);
             return true;
         }},
        {"--level-numbers", nullptr, "print the level number on every piece",
         [](Options& o, const std::string&) { return o.levelNumbers = true; }},
        {"--record", "FILE", "write a replay of the run (seed, options, every input) to FILE at its end",
         [](Options& o, const std::string& v) { return !(o.record = v).empty(); }},
        {"--replay", "FILE",
         "play a replay back (with --headless: as fast as possible) and print its summary",
         [](Options& o, const std::string& v) { return !(o.replay = v).empty(); }},
        {"--window-height", "PIXELS", "open the window at this height",
         [](Options& o, const std::string& v)
         {
             long n = 0;
             // Zero, the field's value for fitting the display, cannot be given here: 99 is
             // refused, 100 and 16384 are accepted.
             if (!ToLong(v, &n, 100, 16384)) return false;
             o.windowHeight = static_cast<int>(n);
             return true;
         }},
        {"--open-popup", "NAME", "open a game popup at the start, e.g. setting, rank (layout checks)",
         [](Options& o, const std::string& v) { return !(o.openPopup = v).empty(); }},
    };
    return defs;
}
} // namespace

// Accepts both "--frames=60" and "--frames 60". Options apply in order, so "--frames 10 --frames
// 20" leaves 20. The error text is written only on failure.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        std::string value;
        // Kept apart from the value itself so that "--frames=" counts as an empty value, which is
        // then refused, and does not swallow the next argument.
        bool hasInlineValue = false;
        // Splits at the first equals sign only, so "--ads=fill=0.8,latency=1.5" gives the value
        // "fill=0.8,latency=1.5".
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos)
        {
            // Must come before arg is cut, which drops the text after the sign.
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        const OptionDef* def = nullptr;
        // Names must match in full; abbreviations are not recognised.
        for (auto& d : Defs())
            if (arg == d.name) def = &d;
        // A bare word ends up here too, as there are no positional arguments.
        if (!def)
        {
            *error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        // Refusing "--headless=0" keeps it from switching headless mode on.
        if (!def->argument && hasInlineValue)
        {
            *error = "option " + arg + " takes no value (got '" + value + "')";
            return false;
        }
        if (def->argument && !hasInlineValue)
        {
            if (i + 1 >= argc)
            {
                *error = "option " + arg + " needs a value " + def->argument;
                return false;
            }
            // Takes the next argument whatever it looks like and steps past it, so "--frames
            // --headless" fails as a bad number.
            value = argv[++i];
        }
        if (!def->apply(*out, value))
        {
            *error = "bad value '" + value + "' for " + arg;
            return false;
        }
    }
    return true;
}

std::string OptionsHelp()
{
    std::string text = "Usage: catjar [options]\n\nOptions:\n";
    for (auto& d : Defs())
    {
        std::string left = std::string("  ") + d.name + (d.argument ? std::string(" ") + d.argument : "");
        // Help texts line up at column 32: "  --frames N" has 12 characters and gets 20 spaces. A
        // left part of 32 or more gets two spaces instead, since resize would cut it or leave no
        // gap.
        if (left.size() < 32)
            left.resize(32, ' ');
        else
            left += "  ";
        text += left + d.help + "\n";
    }
    // Repeats the directories Paths::Resolve picks when no save directory is given, so the two
    // must change together.
    text += "\nSaves go to $XDG_DATA_HOME/catjar (default ~/.local/share/catjar), logs to\n"
            "$XDG_STATE_HOME/catjar (default ~/.local/state/catjar).\n";
    return text;
}

} // namespace platform
