// The designer's tables, read from data/ and checked at load: skin sets and their pieces,
// spawn rows, physics tuning, backgrounds. A bad file is reported by file, entry and field.
#pragma once

#include "audio/SoundType.h"
#include "core/EmojiTypes.h"
#include "platform/math/Math.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct PieceData
{
    std::string glyph;       // one emoji, or two composed into one character
    std::string nameInEmoji; // display name
    platform::Color color;   // disc colour
    float size = 100.0f;     // diameter, canvas units
    int scoreEmoji = 0;
    int coinEmoji = 0;
    std::string voice; // what the voice clip says
    SoundType soundType = SoundType::None;
};

struct SkinSetData
{
    std::string name; // the TYPEEMOJI name
    std::string displayName;
    int price = 0;
    std::string icon;
    std::array<PieceData, kLevelCount> pieces;
};

struct PhysicsPieceData
{
    float mass = 1.0f;
    float friction = 0.4f;
    float bounce = 0.1f;
    float linearDamping = 0.0f;
    float angularDamping = 0.5f;
};

struct PhysicsData
{
    float gravity = 9.81f; // m/s^2, downwards
    int velocityIterations = 8;
    int positionIterations = 3;
    std::array<PhysicsPieceData, kLevelCount> pieces;
    int bulletUpToLevel = 3;
    float jarWidth = 9.0f, jarHeight = 12.0f, wallThickness = 0.3f, jarFriction = 0.3f, jarBounce = 0.05f;
    float dropHeight = 12.9f;
    float dropSpeed = 1.0f;
    float overflowLineHeight = 10.8f;
    float timeCheck = 3.0f;
    float dangerLineHeight = 9.8f;  // m above the floor: the laser suggestion's line
    float shuffleLineHeight = 7.2f; // m above the floor: the shuffle suggestion's line
    float shuffleTimeCheck = 3.0f;  // s a crowded shuffle line waits before the suggestion
    float forceScale = 1.0f;
};

struct BackgroundPattern
{
    std::string emoji;
    float size = 72.0f;
    float spacing = 200.0f;
    float opacity = 0.2f;
    float rotation = 0.0f;
};

struct BackgroundData
{
    std::string name;
    int price = 0;
    std::vector<platform::Color> colors; // top to bottom
    float angle = 0.0f;
    std::optional<BackgroundPattern> pattern;
};

struct DesignData
{
    bool showLevelNumber = false;
    // Disc colours by level for every skin set when the player asks for the colour-blind palette:
    // neighbouring levels stay apart under protanopia, deuteranopia and tritanopia.
    std::array<platform::Color, kLevelCount> colourBlindPalette;
    std::array<SkinSetData, kSkinSetCount> skins;
    std::vector<RateEmoji> spawnRows; // six rows
    PhysicsData physics;
    std::vector<BackgroundData> backgrounds;

    // Reads every table from dataDir (the data/ folder). Returns nullopt and the first error.
    static std::optional<DesignData> Load(const std::string& dataDir, std::string* error);
    // The tables, in the order Load reads them.
    static constexpr std::array<const char*, 4> kTables = {"skins.json", "spawn.json", "physics.json",
                                                           "backgrounds.json"};
    // Reads one of kTables from path into `into`, leaving the other tables as they were; false and
    // the error when it is bad (or not one of kTables).
    static bool LoadTable(const std::string& file, const std::string& path, DesignData& into,
                          std::string* error);

    // Loaded once per process from the installed data; logs and returns built-in minimal data
    // when the files are bad, so the game still starts and says why.
    static const DesignData& Get();
    static void SetForTests(std::optional<DesignData> data);
};

bool ParseHexColor(const std::string& text, platform::Color* out);
