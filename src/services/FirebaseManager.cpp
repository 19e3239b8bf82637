/*
 * Asks the analytics service about once a second whether its dependencies are in place, up to
 * kMaxChecks times. ReadinessSequence starts the checks and OnDependencyAnswer receives the
 * results on the main thread; a good answer sets _isInitialized, which ends the loop, and raises
 * OnInitDone.
 */
#include "services/FirebaseManager.h"

#include "platform/log/Log.h"
#include "platform/sdk/SdkSystem.h"

#include <exception>

using namespace platform;

void FirebaseManager::OnCreated()
{
    Instance = this;
}

void FirebaseManager::OnStarted()
{
    StartRoutine(ReadinessSequence());
}

void FirebaseManager::OnDestroyed()
{
    if (Instance == this) Instance.Reset();
}

Routine FirebaseManager::ReadinessSequence()
{
    while (!_isInitialized && _timeInit < kMaxChecks)
    {
        // Counted even when no SDK exists yet or the check throws, so the loop ends after 60
        // rounds, roughly a minute.
        _timeInit += 1.0f;
        try
        {
            if (sdk::SdkSystem* sdk = sdk::SdkSystem::Current())
            {
                Handle<FirebaseManager> self(this);
                sdk->Analytics().CheckAndFixDependenciesAsync().ContinueWithOnMainThread(
                    [self](const sdk::SdkTask<sdk::DependencyStatus>& task)
                    {
                        FirebaseManager* manager = self.Get();
                        if (!manager) return;
                        // A failed or canceled task has no result to read, so it is reported as
                        // UnavailableOther.
                        manager->OnDependencyAnswer(task.IsCompletedSuccessfully()
                                                        ? task.Result()
                                                        : sdk::DependencyStatus::UnavailableOther);
                    });
            }
        }
        catch (const std::exception& e)
        {
            // The next check follows in a second; a failed start is only worth a line.
            LogDebug(Str("FirebaseManager: the dependency check did not start: ", e.what()));
        }
        // The wait does not depend on the answer: one that takes longer than a second overlaps
        // with the next check.
        co_await WaitSeconds(1.0f);
    }
}

void FirebaseManager::OnDependencyAnswer(sdk::DependencyStatus status)
{
    if (status != sdk::DependencyStatus::Available)
    {
        LogWarning(Str("Could not resolve all Firebase dependencies: ", sdk::DependencyStatusName(status)));
        return;
    }
    LogDebug("Firebase is ready");
    // Set before the signal, so listeners already see the service as ready.
    _isInitialized = true;
    if (sdk::SdkSystem* sdk = sdk::SdkSystem::Current()) sdk->Analytics().DefaultInstance();
    OnInitDone.Emit();
}
