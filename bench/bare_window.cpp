// The bare baseline of start-up: a plain SDL program that opens the window the game opens (same
// size rule, flags, renderer and logical size), clears it, presents once and says so on stderr.
//
//   bare_window [gl|software|auto]

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Sizes a 9:16 window to the display, opens it, picks a renderer and presents one cleared frame
// before it quits. The order is fixed: the video subsystem gives the display bounds, these give
// the window size, and the renderer belongs to the window. Returns 1 as soon as a stage fails for
// good.
int main(int argc, char** argv)
{
    const char* renderer = argc > 1 ? argv[1] : "auto";
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect usable{0, 0, 1080, 1920};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    int margin = std::max(32, usable.h / 20);
    int height = usable.h - 2 * margin;
    int maxWidth = usable.w - 2 * margin;
    // On a 1920 x 1080 area the margin is 54, the height 972 and the width 547. On one 600 wide
    // and 1080 high, 546 exceeds the 492 left, so the height drops to 874 and the width to 492.
    if (height * 9 / 16 > maxWidth) height = maxWidth * 16 / 9;
    height = std::max(height, 320);
    int width = std::max(1, static_cast<int>(height * 9.0 / 16.0 + 0.5));
    SDL_Window* window = SDL_CreateWindow("CatJar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_Renderer* r = nullptr;
    // Every word but "software" tries the accelerated renderer first; if that fails, even for
    // "gl", r stays null and the software one is made.
    if (std::strcmp(renderer, "software") != 0)
    {
        if (std::strcmp(renderer, "gl") == 0) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        r = SDL_CreateRenderer(
            window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!r) return 1;
    SDL_RenderSetLogicalSize(r, 1080, 1920);
    SDL_SetRenderDrawColor(r, 0x1E, 0x20, 0x30, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    std::fprintf(stderr, "first frame presented\n");
    std::fflush(stderr);
    SDL_Delay(50);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
