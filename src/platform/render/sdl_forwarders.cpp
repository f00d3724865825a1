/*
 * Defines the SDL, SDL_image and SDL_ttf functions under their own names, so that the renderer's
 * ordinary calls land here. On its first call a forwarder asks sdlSymbol for the real address,
 * which may load the libraries, and keeps it in a function-local static; from then on it only
 * passes the arguments and the result through. Initializing such a static is thread-safe, so
 * threads racing on a first call share one lookup. If sdlSymbol throws RenderError, the static
 * stays unset, the error reaches the caller of the SDL function, and the next call asks again.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "platform/render/sdl_loader.h"

// Each SDL function the renderer calls, defined with the library's own declaration (a mismatch
// does not compile) and forwarding to the library's definition, looked up once.
#define HM_SDL_FORWARD(ret, name, params, args)                                            \
    extern "C" ret SDLCALL name params {                                                   \
        static const auto real = reinterpret_cast<decltype(&name)>(hm::sdlSymbol(#name)); \
        return real args;                                                                  \
    }

// An entry gives the return type, the name, the parameter list and the same parameters again as
// call arguments, which must keep their order. The one for TTF_OpenFont, for example, looks up
// "TTF_OpenFont" and returns real(file, ptsize). The name must start with SDL_, TTF_ or IMG_,
// since sdlSymbol chooses the library by that prefix. Functions returning void use the same macro,
// because C++ allows returning a void expression; those without parameters pass (void) and (). An
// SDL function newly used by the renderer needs its own entry to go through the loader.
HM_SDL_FORWARD(int, IMG_Init, (int flags), (flags))
HM_SDL_FORWARD(SDL_Surface*, IMG_Load, (const char* file), (file))  // pictures the tests read back
HM_SDL_FORWARD(SDL_Surface*, IMG_LoadTyped_RW, (SDL_RWops* src, int freesrc, const char* type), (src, freesrc, type))
HM_SDL_FORWARD(int, IMG_SavePNG, (SDL_Surface* surface, const char* file), (surface, file))
HM_SDL_FORWARD(SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface* src, Uint32 pixel_format, Uint32 flags), (src, pixel_format, flags))
HM_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format), (flags, width, height, depth, format))
HM_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom, (void* pixels, int width, int height, int depth, int pitch, Uint32 format), (pixels, width, height, depth, pitch, format))
HM_SDL_FORWARD(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags), (window, index, flags))
HM_SDL_FORWARD(SDL_Renderer*, SDL_CreateSoftwareRenderer, (SDL_Surface* surface), (surface))
HM_SDL_FORWARD(SDL_Texture*, SDL_CreateTextureFromSurface, (SDL_Renderer* renderer, SDL_Surface* surface), (renderer, surface))
HM_SDL_FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
HM_SDL_FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer))
HM_SDL_FORWARD(void, SDL_DestroyTexture, (SDL_Texture* texture), (texture))
HM_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window* window), (window))
HM_SDL_FORWARD(void, SDL_FreeSurface, (SDL_Surface* surface), (surface))
HM_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), ())
HM_SDL_FORWARD(const char*, SDL_GetError, (void), ())
HM_SDL_FORWARD(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y))
HM_SDL_FORWARD(int, SDL_GetRendererOutputSize, (SDL_Renderer* renderer, int* w, int* h), (renderer, w, h))
HM_SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h))
HM_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
HM_SDL_FORWARD(SDL_bool, SDL_IntersectRect, (const SDL_Rect* A, const SDL_Rect* B, SDL_Rect* result), (A, B, result))
HM_SDL_FORWARD(int, SDL_LockSurface, (SDL_Surface* surface), (surface))
HM_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event* event), (event))
HM_SDL_FORWARD(int, SDL_PushEvent, (SDL_Event* event), (event))  // events the tests send
HM_SDL_FORWARD(int, SDL_QueryTexture, (SDL_Texture* texture, Uint32* format, int* access, int* w, int* h), (texture, format, access, w, h))
HM_SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
HM_SDL_FORWARD(SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size))
HM_SDL_FORWARD(int, SDL_RenderClear, (SDL_Renderer* renderer), (renderer))
HM_SDL_FORWARD(int, SDL_RenderCopyF, (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_FRect* dstrect), (renderer, texture, srcrect, dstrect))
HM_SDL_FORWARD(int, SDL_RenderFillRectF, (SDL_Renderer* renderer, const SDL_FRect* rect), (renderer, rect))
HM_SDL_FORWARD(int, SDL_RenderGeometry, (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int num_vertices, const int* indices, int num_indices), (renderer, texture, vertices, num_vertices, indices, num_indices))
HM_SDL_FORWARD(void, SDL_RenderGetClipRect, (SDL_Renderer* renderer, SDL_Rect* rect), (renderer, rect))
HM_SDL_FORWARD(SDL_bool, SDL_RenderIsClipEnabled, (SDL_Renderer* renderer), (renderer))
HM_SDL_FORWARD(void, SDL_RenderPresent, (SDL_Renderer* renderer), (renderer))
HM_SDL_FORWARD(int, SDL_RenderReadPixels, (SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch), (renderer, rect, format, pixels, pitch))
HM_SDL_FORWARD(int, SDL_RenderSetClipRect, (SDL_Renderer* renderer, const SDL_Rect* rect), (renderer, rect))
HM_SDL_FORWARD(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer* renderer, SDL_BlendMode blendMode), (renderer, blendMode))
HM_SDL_FORWARD(int, SDL_SetRenderDrawColor, (SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a))
HM_SDL_FORWARD(int, SDL_SetTextureAlphaMod, (SDL_Texture* texture, Uint8 alpha), (texture, alpha))
HM_SDL_FORWARD(int, SDL_SetTextureBlendMode, (SDL_Texture* texture, SDL_BlendMode blendMode), (texture, blendMode))
HM_SDL_FORWARD(int, SDL_SetTextureColorMod, (SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b), (texture, r, g, b))
HM_SDL_FORWARD(void, SDL_UnlockSurface, (SDL_Surface* surface), (surface))
HM_SDL_FORWARD(void, TTF_CloseFont, (TTF_Font* font), (font))
HM_SDL_FORWARD(int, TTF_Init, (void), ())
HM_SDL_FORWARD(TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize))
HM_SDL_FORWARD(SDL_Surface*, TTF_RenderUTF8_Blended, (TTF_Font* font, const char* text, SDL_Color fg), (font, text, fg))
HM_SDL_FORWARD(void, TTF_SetFontStyle, (TTF_Font* font, int style), (font, style))
HM_SDL_FORWARD(int, TTF_SizeUTF8, (TTF_Font* font, const char* text, int* w, int* h), (font, text, w, h))
HM_SDL_FORWARD(int, TTF_FontHeight, (const TTF_Font* font), (font))
