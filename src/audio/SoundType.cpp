/*
 * Converts between SoundType values and their text names through one table, indexed by the enum's
 * value.
 */
#include "audio/SoundType.h"

namespace
{
// The order must match the enum. An extra name fails to compile, but a missing one leaves a null
// pointer at the end, which ParseSoundType would then compare against.
constexpr const char* kNames[kSoundTypeCount] = {
    "BGHome",
    "BGAnimal",
    "BGFruit",
    "BGEmoji",
    "AFK",
    "SFXButton",
    "SFXCatShuffle",
    "CrossHair",
    "Crown",
    "Drop",
    "Laser",
    "Limit",
    "Merge",
    "NewPopup",
    "SFXPopup",
    "ResultPopup",
    "Score",
    "SwitchEmoji",
    "CoinClaim",
    "SFX_Balerina_Capucina",
    "SFX_Bombardiro_Crocodiro",
    "SFX_Boneca_Ambalabu",
    "SFX_Brr_Brr_Patapim",
    "SFX_Burbaloni_Luliloli",
    "SFX_Capuccino_Assassino",
    "SFX_Chimpanzini_Bananini",
    "SFX_Lirily_Larila",
    "SFX_Tralalero_Tralala",
    "SFX_Trulimero_Trulicina",
    "SFX_Tung_Tung_Sahur",
    "SFX_U_Din",
    "Blueberrinni_Octopussini",
    "Bobrito_Bandito",
    "Bombombini_Gusini",
    "Cocofanto_Elefanto",
    "Crocodildo_Penisini",
    "Frigo_Camelo",
    "Girafa_Celestre",
    "Glorbo_Fruttodrillo",
    "La_Vaca_Saturno_Saturnita",
    "Rhino_Toasterino",
    "Sigma_Boy",
    "Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Sahur",
    "None",
};
} // namespace

const char* SoundTypeName(SoundType type)
{
    int i = static_cast<int>(type);
    // A value outside the enum, possible after a cast, gives an empty string and not a read past
    // the table.
    return i >= 0 && i < kSoundTypeCount ? kNames[i] : "";
}

bool ParseSoundType(std::string_view name, SoundType* out)
{
    // The match is exact, including case: "Drop" is found at index 9 and becomes SoundType::Drop.
    // Without a match *out is left untouched.
    for (int i = 0; i < kSoundTypeCount; ++i)
        if (name == kNames[i])
        {
            *out = static_cast<SoundType>(i);
            return true;
        }
    return false;
}
