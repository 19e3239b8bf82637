// The store's in-app review service: prepare a review flow, then launch it with what the
// preparation returned.
#pragma once

#include "platform/sdk/SandboxConfig.h"
#include "platform/sdk/SdkTask.h"

#include <optional>
#include <string>

namespace platform::sdk
{

struct PlayReviewInfo
{
    std::string token;
};

class StoreReviewSdk
{
public:
    virtual ~StoreReviewSdk() = default;
    // Faulted with the service's error text when no review can be asked for.
    virtual SdkTask<PlayReviewInfo> RequestReviewFlow() = 0;
    // Faulted when the flow cannot be launched (always without review information).
    virtual SdkTask<> LaunchReviewFlow(const std::optional<PlayReviewInfo>& info) = 0;
};

// A desktop has no store: both steps fail unless data/sandbox.json's "review" section says
// otherwise. Answers come after its latency, on the main thread.
class SandboxStoreReview : public StoreReviewSdk
{
public:
    explicit SandboxStoreReview(SandboxContext& context) : m_context(context) {}
    SdkTask<PlayReviewInfo> RequestReviewFlow() override;
    SdkTask<> LaunchReviewFlow(const std::optional<PlayReviewInfo>& info) override;

    int Requests() const { return m_requests; }
    int Launches() const { return m_launches; }
    ReviewBehaviour& Behaviour() { return m_context.config.review; }

private:
    SandboxContext& m_context;
    int m_requests = 0;
    int m_launches = 0;
};

} // namespace platform::sdk
