-- The smallest whole session: log in to a game server and show the map. The server's address,
-- versions, key and account are in server.lua.
g_resources.setupUserWriteDir(g_app.getCompactName())
g_configs.loadSettings('/settings.qvml')
g_window.setTitle(g_app.getName())
g_window.resize({ width = 800, height = 600 })

local server = dofile('/server.lua')

-- The versions and the features come first: they decide how the thing files and every message
-- from the server are read.
g_gameConfig.setLastSupportedVersion(math.max(server.clientVersion, server.protocolVersion))
g_game.setClientVersion(server.clientVersion)
g_game.setProtocolVersion(server.protocolVersion)
for _, feature in ipairs(server.features) do
  g_game.enableFeature(feature)
end
if not g_crypt.rsaSetPublicKey(server.modulus, server.exponent) then
  error('the public key in server.lua was refused')
end

-- The fonts the setup file names for creature names and the other texts on the map.
g_gameConfig.loadFonts()

if not g_things.loadDat(server.things) or not g_sprites.loadSpr(server.things) then
  error('the thing and sprite files ' .. server.things .. ' did not load')
end

-- The map widget fills the window. The root widget lays out nothing by itself: it gets an anchor
-- layout here, so that the anchors of the map (and of any module's window) take effect.
local root = g_ui.getRootWidget()
root:setLayout(UIAnchorLayout.create(root))
local map = UIMap.create()
-- The client draws the map widget of this id while online.
map:setId('gameMapPanel')
root:addChild(map)
map:fill('parent')

function g_game.onGameStart()
  map:followCreature(g_game.getLocalPlayer())
end

-- The player's place is known once the server described the map around it.
function g_game.onMapKnown()
  local player = g_game.getLocalPlayer()
  local position = player:getPosition()
  g_logger.info(string.format('In the game as %s at %d %d %d', player:getName(), position.x, position.y, position.z))
end

function g_game.onGameEnd()
  g_logger.info('Left the game')
  g_app.exit()
end

function g_game.onLoginError(message)
  g_logger.error('The login was refused: ' .. message)
  g_app.exit()
end

function g_game.onConnectionError(message, code)
  g_logger.error('The connection failed: ' .. message .. ' (' .. tostring(code) .. ')')
  g_app.exit()
end

-- Closing the window leaves the game first; the program ends once the server let the player go.
function g_app.onClose()
  if g_game.isOnline() then
    g_game.safeLogout()
    return true
  end
end

g_game.loginWorld(server.account, server.password, server.world, server.host, server.port, server.character,
  server.token, server.sessionKey, '')
