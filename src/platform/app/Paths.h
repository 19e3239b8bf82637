// Where the game keeps its files: XDG base directories resolved by hand, the read-only install data.
#pragma once

#include <string>

namespace platform
{

struct Paths
{
    std::string dataDir;    // stores: $XDG_DATA_HOME/catjar or --save-dir
    std::string configDir;  // player configuration: $XDG_CONFIG_HOME/catjar
    std::string stateDir;   // logs, analytics log: $XDG_STATE_HOME/catjar (or the save dir's "state")
    std::string cacheDir;   // files rebuilt when missing (rasterised pictures): $XDG_CACHE_HOME/catjar
    std::string installDir; // read-only data/ and assets/ live under here

    // Resolves the XDG variables: an empty or relative value counts as unset, falling back to
    // $HOME/.local/share, $HOME/.config, $HOME/.local/state and $HOME/.cache. With saveDir set, all live
    // under it so a test or a second profile never touches the player's files.
    static Paths Resolve(const std::string& saveDir = {});

    // Creates the directory and its parents with mode 0700; false (and a warning) on failure.
    static bool EnsureDir(const std::string& dir);

    std::string Data(const std::string& relative) const { return installDir + "/data/" + relative; }
    std::string Asset(const std::string& relative) const { return installDir + "/assets/" + relative; }
};

} // namespace platform
