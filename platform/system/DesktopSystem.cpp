/*
 * Connects the scene's system services to SDL, so that shared text reaches the clipboard and
 * addresses reach the desktop; failures are only logged.
 */
#include "platform/system/DesktopSystem.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace hf {

void ClipboardShareSheet::ShareText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    Log::Warning("share: the clipboard refused the text: ", SDL_GetError());
    return;
  }
  // Reached only once the clipboard has taken the text, so the notice never announces a failed
  // copy.
  mSystem->Notice(kShareNotice);
}

void SdlUrlOpener::OpenUrl(const std::string& url) {
  Log::Info("open URL: ", url);
  if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("open URL: the desktop could not open it: ", SDL_GetError());
}

void InstallDesktopSystem(Scene& scene) {
  SystemServices* system = scene.GetService<SystemServices>();
  if (!system) system = &scene.AddService<SystemServices>();
  // The sheet's raw pointer back to the services stays valid because they own the sheet.
  system->SetShareSheet(std::make_unique<ClipboardShareSheet>(*system));
  system->SetUrlOpener(std::make_unique<SdlUrlOpener>());
}

}  // namespace hf
