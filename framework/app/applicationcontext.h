// What the program entry hands to the application: the game layer, carried in a context object
// that the application owns from then on and deletes when it is replaced or destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "clienthooks.h"

class ApplicationContext
{
public:
    ApplicationContext() = default;
    virtual ~ApplicationContext() = default;
    ApplicationContext(const ApplicationContext&) = delete;
    ApplicationContext& operator=(const ApplicationContext&) = delete;
};

class GraphicalApplicationContext : public ApplicationContext
{
public:
    // The client hooks are a global of the game layer; the shared owner never deletes them.
    GraphicalApplicationContext(uint8_t drawFlag, ClientHooks* client, std::shared_ptr<ClientHooks> clientOwner)
        : m_drawFlag(drawFlag)
        , m_client(client)
        , m_clientOwner(std::move(clientOwner))
    { }

    uint8_t getDrawFlag() const { return m_drawFlag; }
    ClientHooks* getClient() const { return m_client; }
    const std::shared_ptr<ClientHooks>& getClientOwner() const { return m_clientOwner; }

private:
    uint8_t m_drawFlag;
    ClientHooks* m_client;
    std::shared_ptr<ClientHooks> m_clientOwner;
};
