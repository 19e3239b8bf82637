/*
 * Plays the store's two review steps without a store: each call counts itself, makes a task and
 * posts an answer that the dispatcher delivers after the configured latency. The caller hands the
 * PlayReviewInfo of a successful request to the launch, which faults without one.
 */
#include "platform/sdk/StoreReviewSdk.h"

#include "platform/log/Log.h"

namespace platform::sdk
{

SdkTask<PlayReviewInfo> SandboxStoreReview::RequestReviewFlow()
{
    ++m_requests;
    auto task = SdkTask<PlayReviewInfo>::Make(m_context.dispatcher);
    // Success is settled at the call, so going offline during the latency does not change this
    // answer.
    const bool ok = m_context.config.review.requestSucceeds && !m_context.config.offline;
    // Copied for the token: two requests made before either answer still get sandbox-review-1 and
    // sandbox-review-2.
    const int n = m_requests;
    m_context.dispatcher->PostAfter(m_context.config.review.latency,
                                    [task, ok, n]() mutable
                                    {
                                        if (ok)
                                            task.SetResult(PlayReviewInfo{Str("sandbox-review-", n)});
                                        else
                                            task.SetFaulted("PLAY_STORE_NOT_FOUND: no store on this device");
                                    });
    return task;
}

SdkTask<> SandboxStoreReview::LaunchReviewFlow(const std::optional<PlayReviewInfo>& info)
{
    ++m_launches;
    auto task = SdkTask<>::Make(m_context.dispatcher);
    const bool ok = info && m_context.config.review.launchSucceeds;
    // Kept apart from ok so the fault can tell a missing argument from a configured failure.
    const bool hasInfo = info.has_value();
    m_context.dispatcher->PostAfter(m_context.config.review.latency,
                                    [task, ok, hasInfo]() mutable
                                    {
                                        if (ok)
                                            task.SetResult({});
                                        else
                                            task.SetFaulted(
                                                hasInfo ? "PLAY_STORE_NOT_FOUND: no store on this device"
                                                        : "INVALID_REQUEST: no review information");
                                    });
    return task;
}

} // namespace platform::sdk
