// Identifiers of every effect and music clip.
#pragma once

#include <cstdint>
#include <string_view>

// The values are indexes into the name table in SoundType.cpp, so they must run from 0 without
// gaps. A new sound needs its name at the same position there and a higher kSoundTypeCount.
enum class SoundType : std::int32_t
{
    BGHome = 0,
    BGAnimal = 1,
    BGFruit = 2,
    BGEmoji = 3,
    AFK = 4,
    SFXButton = 5,
    SFXCatShuffle = 6,
    CrossHair = 7,
    Crown = 8,
    Drop = 9,
    Laser = 10,
    Limit = 11,
    Merge = 12,
    NewPopup = 13,
    SFXPopup = 14,
    ResultPopup = 15,
    Score = 16,
    SwitchEmoji = 17,
    CoinClaim = 18,
    SFX_Balerina_Capucina = 19,
    SFX_Bombardiro_Crocodiro = 20,
    SFX_Boneca_Ambalabu = 21,
    SFX_Brr_Brr_Patapim = 22,
    SFX_Burbaloni_Luliloli = 23,
    SFX_Capuccino_Assassino = 24,
    SFX_Chimpanzini_Bananini = 25,
    SFX_Lirily_Larila = 26,
    SFX_Tralalero_Tralala = 27,
    SFX_Trulimero_Trulicina = 28,
    SFX_Tung_Tung_Sahur = 29,
    SFX_U_Din = 30,
    Blueberrinni_Octopussini = 31,
    Bobrito_Bandito = 32,
    Bombombini_Gusini = 33,
    Cocofanto_Elefanto = 34,
    Crocodildo_Penisini = 35,
    Frigo_Camelo = 36,
    Girafa_Celestre = 37,
    Glorbo_Fruttodrillo = 38,
    La_Vaca_Saturno_Saturnita = 39,
    Rhino_Toasterino = 40,
    Sigma_Boy = 41,
    Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Sahur = 42,
    None = 43,
};
// One more than the last value: None is 43 and counts as an entry, so "None" can be parsed too.
constexpr int kSoundTypeCount = 44;

const char* SoundTypeName(SoundType type);
// Returns false for an unknown name; read *out only after true.
bool ParseSoundType(std::string_view name, SoundType* out);
