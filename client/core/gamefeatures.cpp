/*
 * Changes the feature set behind a range check and clears it on a new client version, so features
 * are set after the version.
 */
#include "gamefeatures.h"

#include <stdexcept>

GameFeatures g_gameFeatures;

void GameFeatures::throwOutOfRange(const char* const message)
{
    throw std::out_of_range(message);
}

void GameFeatures::setFeature(const Qrv::GameFeature feature, const bool enabled)
{
    // 137 is the last accepted number.
    if (feature >= Qrv::LastGameFeature)
        throwOutOfRange("bitset set argument out of range");
    m_features[feature] = enabled;
}

void GameFeatures::setClientVersion(const uint16_t version)
{
    if (version == m_clientVersion)
        return;
    m_features.reset();
    m_clientVersion = version;
}
