#pragma once

// The lifetime of an object whose handlers may pump the event loop: a Stop that such a pump runs releases
// the object while one of its own dispatches is still on the stack, and the caller there still uses it.
// The owner runs each dispatch through Dispatch and is released through Release; it is deleted at once
// when nothing of it is on the stack, else by the outermost dispatch as it returns.
class DeferredDelete {
public:
    // Runs one dispatch; true when the owner was released meanwhile and no outer dispatch remains, so the
    // caller deletes it once it no longer uses it.
    template <class Handler> [[nodiscard]] bool Dispatch(Handler &&handler) {
        ++depth_;
        handler();
        return --depth_ == 0 && released_;
    }
    // True when the owner may be deleted now.
    [[nodiscard]] bool Release() {
        released_ = true;
        return depth_ == 0;
    }
    // True while one of its dispatches is on the stack.
    [[nodiscard]] bool Dispatching() const { return depth_ > 0; }

private:
    int depth_ = 0;
    bool released_ = false;
};
