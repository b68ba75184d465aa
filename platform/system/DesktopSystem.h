// The desktop's share sheet and open-URL, for the window: sharing puts the text on the system clipboard
// and shows a short notice; an address goes to SDL_OpenURL, which hands it to the desktop's browser
// without a shell. Needs SDL's video subsystem (the window's).
#pragma once

#include <string>

#include "platform/system/SystemServices.h"

namespace hf {

class Scene;

/// What the notice says after a share.
inline constexpr const char* kShareNotice = "Copied to the clipboard - paste it to share";

class ClipboardShareSheet : public IShareSheet {
 public:
  explicit ClipboardShareSheet(SystemServices& system) : mSystem(&system) {}
  void ShareText(const std::string& text) override;

 private:
  SystemServices* mSystem;
};

class SdlUrlOpener : public IUrlOpener {
 public:
  void OpenUrl(const std::string& url) override;
};

/// Gives `scene`'s system services the desktop share sheet and open-URL (adds the services if missing).
void InstallDesktopSystem(Scene& scene);

}  // namespace hf
