#include "platform/audio/Mixer.h"

#include "platform/log/Log.h"

#include <SDL.h>

namespace platform::mix
{

namespace
{
// What each function is before the library is open: nothing done, 0 or null returned.
template <class F> struct Idle;
template <class R, class... A> struct Idle<R (*)(A...)>
{
    static R Call(A...) { return R{}; }
};
template <class... A> struct Idle<void (*)(A...)>
{
    static void Call(A...) {}
};
} // namespace

#define CATJAR_MIX_DEFINE(name) decltype(&::Mix_##name) name = &Idle<decltype(&::Mix_##name)>::Call;
CATJAR_MIX_FUNCTIONS(CATJAR_MIX_DEFINE)
#undef CATJAR_MIX_DEFINE

bool Load()
{
    // The static local runs the lambda once and keeps its result, so a failed load is not tried
    // again.
    static const bool loaded = []
    {
        void* lib = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
        if (!lib)
        {
            LogWarning(Str("AUDIO: cannot open SDL_mixer (", SDL_GetError(), "): sounds are silent"));
            return false;
        }
        bool all = true;
#define CATJAR_MIX_RESOLVE(name)                                                                             \
    if (void* fn = SDL_LoadFunction(lib, "Mix_" #name))                                                      \
        name = reinterpret_cast<decltype(name)>(fn);                                                         \
    else                                                                                                     \
        all = false;
        CATJAR_MIX_FUNCTIONS(CATJAR_MIX_RESOLVE)
#undef CATJAR_MIX_RESOLVE
        if (!all)
        {
            LogWarning("AUDIO: this SDL_mixer lacks functions the game uses: sounds are silent");
// Pointers already resolved must leave the library before it is unloaded, or a later call would
// jump into unmapped code.
#define CATJAR_MIX_RESET(name) name = &Idle<decltype(&::Mix_##name)>::Call;
            CATJAR_MIX_FUNCTIONS(CATJAR_MIX_RESET)
#undef CATJAR_MIX_RESET
            SDL_UnloadObject(lib);
        }
        return all; // the library stays open for the run
    }();
    return loaded;
}

} // namespace platform::mix
