// A value or the text of the reason why there is none.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace encoder {

template <class T>
class Result {
  public:
    static Result Ok(T value) { return Result(std::move(value), {}); }
    static Result Fail(std::string reason) { return Result(std::nullopt, std::move(reason)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    // Empty when ok().
    const std::string& error() const { return error_; }

  private:
    Result(std::optional<T> value, std::string reason)
        : value_(std::move(value)), error_(std::move(reason)) {}

    std::optional<T> value_;
    std::string error_;
};

}  // namespace encoder
