/*
 * Chooses the word and colour for a combo depth and plays the pop that ends by deactivating the
 * object. SetUp and SetUpScore dress the text first and then call Pop, whose two chained tweens
 * grow it from nothing in 0.5 s and shrink it back in 1 s.
 */
#include "core/TextScore.h"

#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"

using namespace platform;

namespace
{
struct ComboWordRow
{
    const char* word;
    int color;
};
// Depth 2..7; deeper combos keep the last word.
constexpr ComboWordRow kComboWords[] = {
    {"Good!", 0}, {"Nice!", 1}, {"Great!", 2}, {"Awesome!", 3}, {"Amazing!", 4}, {"Spectacular!", 5},
};
} // namespace

const char* TextScore::ComboWord(int combo)
{
    if (combo <= 1) return "";
    // Depth 2 is row 0; depth 9 is capped at 7 and gives row 5, "Spectacular!".
    int i = std::min(combo, 7) - 2;
    return kComboWords[i].word;
}

int TextScore::ComboWordColorIndex(int combo)
{
    if (combo <= 1) return -1;
    return kComboWords[std::min(combo, 7) - 2].color;
}

int TextScore::ScoreColorIndex(int combo)
{
    if (combo <= 0) return -1;
    // Points are coloured from depth 1 on, so the index runs from 0 to 6.
    return std::min(combo, 7) - 1;
}

void TextScore::SetColorIndex(int index)
{
    Text* text = txtScore.Get();
    // An index of -1 or a palette that is too short keeps the present colour.
    if (!text || index < 0 || index >= static_cast<int>(colors.size())) return;
    text->SetColor(colors[static_cast<size_t>(index)]);
}

void TextScore::SetupTextFollowCombo(int combo)
{
    if (combo <= 1) return;
    if (Text* text = txtScore.Get()) text->SetText(ComboWord(combo));
    SetColorIndex(ComboWordColorIndex(combo));
}

void TextScore::SetupTextFollowComboScore(int combo)
{
    SetColorIndex(ScoreColorIndex(combo));
}

void TextScore::Pop(float peakScale)
{
    GameObject* object = Owner();
    Tweens::Kill(object);
    object->SetLocalScale(Vec3{0.0f, 0.0f, 0.0f});
    // The tweens hold a handle, so a text destroyed in mid-pop is skipped when they complete.
    Handle<GameObject> self(object);
    DoScale(object, peakScale, 0.5f)
        .OnComplete(
            [self]
            {
                GameObject* o = self.Get();
                if (!o) return;
                DoScale(o, 0.0f, 1.0f)
                    .OnComplete(
                        [self]
                        {
                            if (GameObject* done = self.Get()) done->SetActive(false);
                        });
            });
}

void TextScore::SetUp(int combo)
{
    SetupTextFollowCombo(combo);
    Pop(1.0f + 0.1f * static_cast<float>(combo));
}

void TextScore::SetUpScore(int score, int combo)
{
    SetupTextFollowComboScore(combo);
    if (Text* text = txtScore.Get()) text->SetText("+" + std::to_string(score));
    // Grows twice as fast with depth as SetUp: depth 3 peaks at 1.6, not 1.3.
    Pop(1.0f + 0.2f * static_cast<float>(combo));
}

// A text handed out again must not be shrunk by the tweens of its previous life.
void TextScore::OnDisabled()
{
    Tweens::Kill(Owner());
}
