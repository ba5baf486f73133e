// One input event as the window builds it on the render thread. A plain value: the application
// copies it before handing it to the logic thread.
#pragma once

#include <cstdint>
#include <string>

#include <framework/const.h>
#include <framework/util/point.h>

struct InputEvent
{
    // Back to "none" in every field, so that an event sent names only what it carries.
    void reset(const Fw::InputEventType eventType = Fw::NoInputEvent)
    {
        type = eventType;
        wheelDirection = Fw::MouseNoWheel;
        mouseButton = Fw::MouseNoButton;
        keyCode = Fw::KeyUnknown;
        keyText.clear();
        mouseMoved = Point();
        autoRepeatTicks = 0;
    }

    Fw::InputEventType type { Fw::NoInputEvent };
    Fw::MouseWheelDirection wheelDirection { Fw::MouseNoWheel };
    Fw::MouseButton mouseButton { Fw::MouseNoButton };
    Fw::Key keyCode { Fw::KeyUnknown };
    std::string keyText;
    int32_t keyboardModifiers { 0 };
    Point mousePos;
    Point mouseMoved;
    int32_t autoRepeatTicks { 0 };
};
