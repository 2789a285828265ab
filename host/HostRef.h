// SPDX-License-Identifier: GPL-2.0-or-later
// Holds one reference to a host object and gives it back when it goes out of
// scope, so every path that obtained an object also releases it.
#pragma once

#include "host/HostInterfaces.h"

template <class T>
class HostRef {
public:
    HostRef() = default;
    explicit HostRef(T* object) : object_(object) {}
    HostRef(const HostRef&) = delete;
    HostRef& operator=(const HostRef&) = delete;
    HostRef(HostRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    HostRef& operator=(HostRef&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    ~HostRef() { Reset(); }

    void Reset() {
        if (object_) object_->Release();
        object_ = nullptr;
    }
    // For out-parameters: drops any held object first.
    void** Put() {
        Reset();
        return reinterpret_cast<void**>(&object_);
    }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
