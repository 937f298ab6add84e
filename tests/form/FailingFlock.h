#pragma once
// flock as the form's tests link it: the kernel's, until a test makes every call fail
// with an error of its choosing. The failure is inherited by a child forked meanwhile.

namespace vt::test {

class FailingFlock {
public:
    explicit FailingFlock(int error);
    ~FailingFlock();
    FailingFlock(const FailingFlock&) = delete;
    FailingFlock& operator=(const FailingFlock&) = delete;
};

}  // namespace vt::test
