// Waits until the analytics and remote-configuration service is usable, then announces it.
#pragma once

#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/SdkEvent.h"

class FirebaseManager : public platform::Component
{
public:
    static inline platform::Handle<FirebaseManager> Instance;
    // Raised at each check that finds the service usable (more than once when checks overlap).
    static inline platform::sdk::SdkEvent<> OnInitDone;

    static constexpr int kMaxChecks = 60;

    float _timeInit = 0.0f;      // readiness checks started; written only by the sequence
    bool _isInitialized = false; // the service is usable; written only by the sequence

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;

private:
    platform::Routine ReadinessSequence();
    void OnDependencyAnswer(platform::sdk::DependencyStatus status);
};
