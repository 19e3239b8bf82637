/*
 * Turns the secondary ad network's precision values, response details and errors into text.
 * ResponseInfo becomes indented JSON under the labels fixed here, while an error becomes a single
 * line with its code, domain and message.
 */
#include "platform/sdk/SecondaryAdSdk.h"

#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

namespace platform::sdk
{

const char* AdValuePrecisionName(AdValuePrecision precision)
{
    switch (precision)
    {
    case AdValuePrecision::Unknown:
        return "Unknown";
    case AdValuePrecision::Estimated:
        return "Estimated";
    case AdValuePrecision::PublisherProvided:
        return "PublisherProvided";
    case AdValuePrecision::Precise:
        return "Precise";
    }
    // Reached when the value is none of the four enumerators, for example 7 cast to the enum.
    return "Unknown";
}

std::string ResponseInfo::ToString() const
{
    nlohmann::json j = {{"Response ID", responseId},
                        {"Mediation Adapter Class Name", mediationAdapterClassName}};
    // Without a loaded adapter the key is left out altogether rather than written as null, while
    // the extras below are written even when the map is empty.
    if (loadedAdapter)
        j["Loaded Adapter Response"] = {{"Adapter", loadedAdapter->adapterClassName},
                                        {"Ad Source ID", loadedAdapter->adSourceId},
                                        {"Ad Source Name", loadedAdapter->adSourceName},
                                        {"Ad Source Instance ID", loadedAdapter->adSourceInstanceId},
                                        {"Ad Source Instance Name", loadedAdapter->adSourceInstanceName},
                                        {"Latency", loadedAdapter->latencyMillis}};
    j["Response Extras"] = responseExtras;
    return j.dump(2);
}

std::string SecondaryAdError::ToString() const
{
    return Str("Code: ", code, ", Domain: ", domain, ", Message: ", message);
}

} // namespace platform::sdk
