/*
 * Checks, records and forwards share and open-URL requests to replaceable handlers. Addresses pass
 * IsOpenableUrl before they are recorded or reach the opener, while shared text is forwarded as it
 * is. Both handlers start as log writers and are never null, so the forwarding calls need no
 * check.
 */
#include "platform/system/SystemServices.h"

#include "platform/core/Log.h"

namespace hf {

bool IsOpenableUrl(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://"))
    rest = url.substr(8);
  else if (url.starts_with("http://"))
    rest = url.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/' || rest.front() == ':') return false;  // no host
  // Scans the whole address, not just the host. Bytes from 0x7f up are refused too, so an
  // international name must arrive already encoded in ASCII.
  for (const char c : url) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`' || c == '<' || c == '>') return false;
  }
  return true;
}

void LogShareSheet::ShareText(const std::string& text) { Log::Info("share sheet: sharing the text\n", text); }

void LogUrlOpener::OpenUrl(const std::string& url) { Log::Info("open URL: ", url); }

SystemServices::SystemServices()
    : mShareSheet(std::make_unique<LogShareSheet>()), mUrlOpener(std::make_unique<LogUrlOpener>()) {}

SystemServices::~SystemServices() = default;

void SystemServices::ShareText(const std::string& text) {
  mShared.push_back(text);
  mShareSheet->ShareText(text);
}

bool SystemServices::OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    // Logs only the length, keeping the refused content out of the log.
    Log::Warning("open URL: refused an address that is not a plain web address (", url.size(), " characters)");
    return false;
  }
  mOpened.push_back(url);
  mUrlOpener->OpenUrl(url);
  return true;
}

void SystemServices::Notice(const std::string& text) {
  if (onNotice)
    onNotice(text);
  else
    Log::Info("notice: ", text);
}

void SystemServices::SetShareSheet(std::unique_ptr<IShareSheet> sheet) {
  // Null restores the log writer, which keeps ShareText free to call through the pointer.
  mShareSheet = sheet ? std::move(sheet) : std::make_unique<LogShareSheet>();
}

void SystemServices::SetUrlOpener(std::unique_ptr<IUrlOpener> opener) {
  mUrlOpener = opener ? std::move(opener) : std::make_unique<LogUrlOpener>();
}

}  // namespace hf
