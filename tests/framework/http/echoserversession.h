// One connection of the test's WebSocket peer over either kind of stream: the upgrade request is
// recorded, then text is echoed until the client closes or asks for a close or a drop.
#pragma once

#include <string>

#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "echoserverstate.h"

template <class Stream> boost::asio::awaitable<void> serveEcho(EchoServer::State& state, Stream stream)
{
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace websocket = beast::websocket;
    using asio::use_awaitable;
    // A close by the client makes the pending read throw system_error, which leaves the loop and
    // ends this coroutine quietly.
    try {
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> request;
        // The request is read as plain HTTP below the WebSocket layer so its headers can be
        // recorded; async_accept then gets the parsed request instead of reading one.
        co_await beast::http::async_read(stream.next_layer(), buffer, request, use_awaitable);
        {
            // The inner block releases the lock before the next co_await, so it is not held while
            // the coroutine is suspended.
            std::lock_guard lock(state.mutex);
            state.lastRequest.clear();
            for (const auto& field : request)
                state.lastRequest[std::string(field.name_string())] = std::string(field.value());
        }
        co_await stream.async_accept(request, use_awaitable);
        for (;;) {
            beast::flat_buffer message;
            co_await stream.async_read(message, use_awaitable);
            const std::string text = beast::buffers_to_string(message.data());
            if (text.starts_with("close:")) {
                websocket::close_reason reason;
                // For "close:1001", the text from index 6 is "1001", which becomes the close code.
                reason.code = static_cast<uint16_t>(std::stoi(text.substr(6)));
                reason.reason = "bye";
                co_await stream.async_close(reason, use_awaitable);
                co_return;
            }
            if (text == "drop") {
                // Closing the lowest layer ends the TCP connection directly, with no close frame,
                // for plain and TLS streams alike.
                beast::get_lowest_layer(stream).socket().close();
                co_return;
            }
            stream.text(true);
            co_await stream.async_write(asio::buffer(text), use_awaitable);
        }
    } catch (const boost::system::system_error&) { }
}
