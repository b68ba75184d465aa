// Result<T>: a value or an error message, for operations that can fail at a boundary.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "platform/core/Assert.h"

namespace hf {

/// An error with a human-readable message.
struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : mData(std::move(value)) {}
  Result(Error error) : mData(std::move(error)) {}

  bool ok() const { return mData.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    HF_ASSERT(ok(), "Result has no value");
    return std::get<0>(mData);
  }
  const T& value() const& {
    HF_ASSERT(ok(), "Result has no value");
    return std::get<0>(mData);
  }
  T&& value() && {
    HF_ASSERT(ok(), "Result has no value");
    return std::get<0>(std::move(mData));
  }
  const std::string& error() const {
    HF_ASSERT(!ok(), "Result has no error");
    return std::get<1>(mData).message;
  }

 private:
  std::variant<T, Error> mData;
};

/// Result of an operation without a value.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : mError(std::move(error.message)), mFailed(true) {}
  static Status Ok() { return {}; }
  bool ok() const { return !mFailed; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return mError; }

 private:
  std::string mError;
  bool mFailed = false;
};

}  // namespace hf
