#pragma once

#include "features/phone/video_call_controller.h"

// The video controller for view tests: no engine behind it, its state set by hand.
class VideoStateStandIn final : public halvestra::VideoCallController
{
public:
    explicit VideoStateStandIn(halvestra::ProviderContainer &container)
        : VideoCallController(container, {})
    {}
    void set(halvestra::VideoCallState state) { setState(std::move(state)); }

    static halvestra::ProviderOverride provider()
    {
        return halvestra::videoCallControllerProvider.overrideWith(
            [](halvestra::Ref &ref) -> std::unique_ptr<halvestra::VideoCallController> {
                return std::make_unique<VideoStateStandIn>(ref.container());
            });
    }
};
