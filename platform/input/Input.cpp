/*
 * Holds key state as one bit per EKey and collects pointer samples until they are taken. The
 * overloads that take a name resolve it first and then go through the EKey ones.
 */
#include "platform/input/Input.h"

#include <string>

namespace hf {

void Input::SetKey(EKey key, bool down) {
  const int i = int(key);
  // bitset::set throws on an index out of range, so EKey::Count or a bad cast is ignored here.
  if (i < 0 || i >= kKeyCount) return;
  mKeys.set(size_t(i), down);
}

Status Input::SetKey(std::string_view name, bool down) {
  const std::optional<EKey> key = KeyFromName(name);
  if (!key) return Error{"unknown key name '" + std::string(name) + "'"};
  SetKey(*key, down);
  return Status::Ok();
}

bool Input::GetKey(EKey key) const {
  const int i = int(key);
  return i >= 0 && i < kKeyCount && mKeys.test(size_t(i));
}

bool Input::GetKey(std::string_view name) const {
  const std::optional<EKey> key = KeyFromName(name);
  return key && GetKey(*key);
}

Status Input::SetScreenSize(int width, int height) {
  if (width < 1 || height < 1)
    return Error{"screen size " + std::to_string(width) + " x " + std::to_string(height) + " is not positive"};
  mScreenSize = {width, height};
  return Status::Ok();
}

void Input::QueuePointer(EPointerPhase phase, int pointerId, Vec2 position) {
  mPointerQueue.push_back({phase, pointerId, position});
}

std::vector<PointerInput> Input::TakePointerQueue() {
  std::vector<PointerInput> out;
  // Swapping with an empty vector hands the samples over without copying them.
  out.swap(mPointerQueue);
  return out;
}

}  // namespace hf
