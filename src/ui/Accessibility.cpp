/*
 * Reads settings from the store each time they are asked for and sends each accepted change down
 * one path: write, flush, apply to the engine layer, then run the listeners. Nothing is cached, so
 * a listener that calls a getter sees the new value. The state kept here is the listener table and
 * its id counter.
 */
#include "ui/Accessibility.h"

#include "core/DesignData.h"
#include "platform/anim/Motion.h"
#include "platform/app/App.h"
#include "platform/log/Log.h"
#include "platform/store/Stores.h"
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <map>

using namespace platform;

namespace
{
// The map is built on first use, so subscribing works however early it happens.
std::map<int, std::function<void()>>& Listeners()
{
    static std::map<int, std::function<void()>> listeners;
    return listeners;
}
int g_nextListener = 1;

bool ReadFlag(const char* key, bool fallback)
{
    return Settings().GetInt(key, fallback ? 1 : 0) != 0;
}

void Store(const char* key, int value)
{
    // An unchanged value ends here, with no flush and no listener calls. HasKey matters: a choice
    // equal to the default is still written once, so it no longer follows the default.
    if (Settings().HasKey(key) && Settings().GetInt(key, value + 1) == value) return;
    Settings().SetInt(key, value);
    Settings().Flush(); // a failure is logged by the store and the write stays pending
    Accessibility::Apply();
    // A listener may unsubscribe itself (a piece going idle): call a copy.
    auto listeners = Listeners();
    // The live table is asked before each call, so a listener removed by an earlier one is
    // skipped; one added meanwhile waits for the next change.
    for (auto& [id, listener] : listeners)
        if (Listeners().count(id)) listener();
}
} // namespace

bool Accessibility::LevelNumbers()
{
    return ReadFlag(kLevelNumbers, DesignData::Get().showLevelNumber);
}

bool Accessibility::ShowLevelNumbers()
{
    const App* app = App::Current();
    return LevelNumbers() || (app && app->GetOptions().levelNumbers);
}

bool Accessibility::ColourBlindPalette()
{
    return ReadFlag(kColourBlindPalette, false);
}

bool Accessibility::ReducedMotion()
{
    return ReadFlag(kReducedMotion, false);
}

int Accessibility::TextSize()
{
    const int stored = Settings().GetInt(kTextSize, 100);
    return std::find(std::begin(kTextSizes), std::end(kTextSizes), stored) != std::end(kTextSizes) ? stored
                                                                                                   : 100;
}

bool Accessibility::PauseOnFocusLoss()
{
    return ReadFlag(kPauseOnFocusLoss, true);
}

void Accessibility::SetLevelNumbers(bool on)
{
    Store(kLevelNumbers, on ? 1 : 0);
}

void Accessibility::SetColourBlindPalette(bool on)
{
    Store(kColourBlindPalette, on ? 1 : 0);
}

void Accessibility::SetReducedMotion(bool on)
{
    Store(kReducedMotion, on ? 1 : 0);
}

void Accessibility::SetTextSize(int percent)
{
    if (std::find(std::begin(kTextSizes), std::end(kTextSizes), percent) == std::end(kTextSizes))
    {
        LogWarning(Str("Accessibility: text size ", percent, " % refused (100, 125 or 150)"));
        return;
    }
    Store(kTextSize, percent);
}

void Accessibility::SetPauseOnFocusLoss(bool on)
{
    Store(kPauseOnFocusLoss, on ? 1 : 0);
}

void Accessibility::Apply()
{
    motion::SetReduced(ReducedMotion());
    Text::SetSizeScale(static_cast<float>(TextSize()) / 100.0f);
    App::SetPauseOnFocusLoss(PauseOnFocusLoss());
}

Color Accessibility::DiscColour(TYPEEMOJI set, int level)
{
    const DesignData& design = DesignData::Get();
    // Levels count from 0 and are clamped: -1 gives 0, kLevelCount gives kLevelCount - 1.
    const size_t l = static_cast<size_t>(std::clamp(level, 0, kLevelCount - 1));
    if (ColourBlindPalette()) return design.colourBlindPalette[l];
    const size_t s = static_cast<size_t>(std::clamp(static_cast<int>(set), 0, kSkinSetCount - 1));
    return design.skins[s].pieces[l].color;
}

int Accessibility::Subscribe(std::function<void()> listener)
{
    // Ids only count up, so an old id does not remove a newer listener.
    const int id = g_nextListener++;
    Listeners().emplace(id, std::move(listener));
    return id;
}

void Accessibility::Unsubscribe(int id)
{
    Listeners().erase(id);
}
