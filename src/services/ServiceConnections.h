// The SDK and service subscriptions a service component holds while it is alive.
#pragma once

#include "platform/sdk/SdkEvent.h"

#include <utility>
#include <vector>

// Copying a component (a template being instantiated) never copies its subscriptions: the copy
// makes its own once it is alive. Clearing or destroying disconnects them all.
class ServiceConnections
{
public:
    ServiceConnections() = default;
    ServiceConnections(const ServiceConnections&) {}
    ServiceConnections& operator=(const ServiceConnections&) { return *this; }

    void Add(platform::sdk::SdkConnection connection) { m_connections.push_back(std::move(connection)); }
    void Clear() { m_connections.clear(); }
    bool Empty() const { return m_connections.empty(); }

private:
    std::vector<platform::sdk::SdkConnection> m_connections;
};
