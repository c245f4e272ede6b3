#pragma once

#include <functional>
#include <memory>

namespace halvestra {

// A cancel handle shared between the caller and the request it started. Copies share one state;
// cancelling runs the registered callbacks once, on the caller's thread.
class CancelToken
{
public:
    CancelToken();

    void cancel();
    bool isCanceled() const;

    // Runs the callback on cancel (at once when already cancelled); the id removes it again.
    int onCancel(std::function<void()> callback);
    void removeCallback(int id);

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace halvestra
