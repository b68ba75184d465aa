// The system's share sheet and open-URL, as a scene service whose two halves the window can replace.
//
// Headless (tests, bot, the plain core), both only write the log. The window installs the desktop ones
// (DesktopSystem.h): the share sheet puts the text on the clipboard with a short notice on the screen,
// open-URL hands the address to the system browser. An address is never given to a shell: what is not a plain http or https
// address is refused with a log line and nothing is opened.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SceneService.h"

namespace hf {

/// Shares a text with whatever the player picks.
class IShareSheet {
 public:
  virtual ~IShareSheet() = default;
  virtual void ShareText(const std::string& text) = 0;
};

/// Opens a web address outside the game.
class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  /// `url` has passed IsOpenableUrl.
  virtual void OpenUrl(const std::string& url) = 0;
};

/// True for an http or https address with a host and only printable ASCII (no spaces, quotes or controls).
bool IsOpenableUrl(std::string_view url);

/// Headless share sheet: writes the text to the log.
class LogShareSheet : public IShareSheet {
 public:
  void ShareText(const std::string& text) override;
};

/// Headless open-URL: writes the address to the log.
class LogUrlOpener : public IUrlOpener {
 public:
  void OpenUrl(const std::string& url) override;
};

class SystemServices : public SceneService {
 public:
  SystemServices();
  ~SystemServices() override;

  /// Hands `text` to the share sheet.
  void ShareText(const std::string& text);
  /// Opens `url` if it is an openable address (see IsOpenableUrl); false when it was refused.
  bool OpenUrl(const std::string& url);

  void SetShareSheet(std::unique_ptr<IShareSheet> sheet);
  void SetUrlOpener(std::unique_ptr<IUrlOpener> opener);

  /// Puts a short notice in front of the game (through `onNotice`; without one, the log).
  void Notice(const std::string& text);
  /// Draws a notice; set by whoever owns the screen's top layer.
  std::function<void(const std::string&)> onNotice;

  /// What was shared and opened in this scene, oldest first (for the debug overlay and tests).
  const std::vector<std::string>& sharedTexts() const { return mShared; }
  const std::vector<std::string>& openedUrls() const { return mOpened; }

 private:
  std::unique_ptr<IShareSheet> mShareSheet;
  std::unique_ptr<IUrlOpener> mUrlOpener;
  std::vector<std::string> mShared;
  std::vector<std::string> mOpened;
};

}  // namespace hf
