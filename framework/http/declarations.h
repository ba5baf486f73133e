// Forward declarations and shared-pointer aliases of the HTTP classes.
#pragma once

#include <memory>

class LoginHttp;

using LoginHttpPtr = std::shared_ptr<LoginHttp>;
