/*
 * Turns codec refusals and the protocol's own failures into error codes of one shared category,
 * which maps each number back to its text.
 */
#include "protocolerror.h"

#include <string>

namespace net {

namespace {

class ProtocolErrorCategory final : public boost::system::error_category
{
public:
    const char* name() const noexcept override { return "protocol"; }

    std::string message(const int value) const override
    {
        // Both enums share one number space: 100 and 101 are picked out here, and any other value
        // is read as a FrameStatus.
        switch (value) {
            case static_cast<int>(ProtocolError::HandlerFailed):
                return "failed to handle a network message";
            case static_cast<int>(ProtocolError::InvalidRelayFrame):
                return "invalid relayed frame";
            default:
                return std::string(frameStatusText(static_cast<FrameStatus>(value)));
        }
    }
};

} // namespace

const boost::system::error_category& protocolErrorCategory()
{
    // Boost compares categories by address, so equality needs this single instance.
    static const ProtocolErrorCategory category;
    return category;
}

boost::system::error_code makeProtocolError(const FrameStatus status)
{
    return { static_cast<int>(status), protocolErrorCategory() };
}

boost::system::error_code makeProtocolError(const ProtocolError error)
{
    return { static_cast<int>(error), protocolErrorCategory() };
}

} // namespace net
