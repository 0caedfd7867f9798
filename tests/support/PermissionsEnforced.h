#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <thread>

// While it lives, the calling thread obeys file permissions even when the tests run as root: the override
// capabilities leave its effective set and come back at its end. Capabilities belong to a thread, so the
// suite's other threads are untouched; a test that shows windows or message boxes keeps them on the main
// thread this way.
class PermissionsEnforced {
public:
    PermissionsEnforced() {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[cap / 32].effective &= ~(1u << (cap % 32));
        dropped_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~PermissionsEnforced() {
        if (dropped_)
            syscall(SYS_capset, &header_, saved_);
    }
    PermissionsEnforced(const PermissionsEnforced &) = delete;
    PermissionsEnforced &operator=(const PermissionsEnforced &) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// Runs `body` on a thread of its own that obeys file permissions.
inline void RunWithPermissionsEnforced(const std::function<void()> &body) {
    std::exception_ptr failure;
    std::thread worker([&] {
        const PermissionsEnforced enforced;
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
