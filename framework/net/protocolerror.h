// The errors with which the protocol ends a connection on its own: a received frame that the codec
// refused, or a received message whose handling failed. They reach the protocol's error event like the
// socket's own errors, with their own category so that neither the text nor the number can be taken
// for a socket error. Pure functions, callable from any thread.
#pragma once

#include <boost/system/error_code.hpp>

#include "framecodec.h"

namespace net {

enum class ProtocolError : int
{
    // Values 1 to 99 are the codec's refusals, numbered as FrameStatus.
    HandlerFailed = 100, // an exception left the handling of a received or replayed message
    InvalidRelayFrame = 101, // a relayed frame too short to hold its size field
};

const boost::system::error_category& protocolErrorCategory();
boost::system::error_code makeProtocolError(FrameStatus status);
boost::system::error_code makeProtocolError(ProtocolError error);

} // namespace net
