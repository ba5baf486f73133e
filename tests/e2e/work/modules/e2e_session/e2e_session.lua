-- The end-to-end session: sets the stand-in's profile, loads its thing files, logs in and plays the
-- scenario the stand-in waits for (two steps east, a talk, the backpack opened), then stays in the
-- game while the stand-in sends its catalogue, and logs out once the session's last message came.
-- The map widget "gameMapPanel" fills the window; screenshots show the map before the walk.
-- Every step writes one line starting with "e2e: " to the log, which the test's driver reads.
E2eSession = {}

local session
-- Native code holds the functions it is handed weakly: they are kept here for the whole run.
local kept = {}
local dead = false
local loggingOut = false
local talked = false
local map
local cancelled = false

local function say(text)
  g_logger.info('e2e: ' .. text)
end

local function pos(position)
  if not position then
    return 'none'
  end
  return position.x .. ' ' .. position.y .. ' ' .. position.z
end

local function later(f)
  kept[#kept + 1] = f
  g_dispatcher.addEvent(f)
end

-- Runs f as soon as check holds, looking again every 20 ms.
local function when(check, f)
  local poll
  poll = function()
    if check() then
      f()
    else
      g_dispatcher.scheduleEvent(poll, 20)
    end
  end
  kept[#kept + 1] = poll
  g_dispatcher.addEvent(poll)
end

local function where(player)
  return 'position ' .. pos(player:getPosition()) .. ' centre ' .. pos(g_map.getCentralPosition())
end

local function openBackpack()
  local backpack = g_game.getLocalPlayer():getInventoryItem(3)
  if not backpack then
    say('no backpack in the back slot')
    return
  end
  say('open ' .. backpack:getId())
  g_game.open(backpack, nil)
end

local function walkTwice()
  local player = g_game.getLocalPlayer()
  local start = player:getPosition()
  say('start ' .. where(player))
  g_game.walk(1)
  when(function()
    return not player:isPreWalking() and player:canWalk() and player:getPosition().x == start.x + 1
  end, function()
    say('walked ' .. where(player))
    -- The stand-in refuses this one: onCancelWalk goes on from there.
    g_game.walk(1)
  end)
end

-- The game map widget, found by its id, filling the window.
local function makeMap()
  map = UIMap.create()
  g_ui.getRootWidget():addChild(map)
  map:setId('gameMapPanel')
  -- The root lays out no anchors: the widget takes the root's whole rect.
  map:setRect(g_ui.getRootWidget():getRect())
end

-- Screenshots one after the other, each asked for once the one before was written, so that the last
-- shows a frame drawn well after the map description; then the window rect of every tile in view.
local function screenshots(n, after)
  local name = 'map' .. n .. '.png'
  g_app.doScreenshot(name)
  when(function()
    return g_resources.fileExists('/' .. name)
  end, function()
    if n < 3 then
      screenshots(n + 1, after)
      return
    end
    say('screenshot ' .. name)
    local centre = g_map.getCentralPosition()
    local dimension = map:getVisibleDimension()
    local halfWidth, halfHeight = math.floor(dimension.width / 2), math.floor(dimension.height / 2)
    for dy = -halfHeight, halfHeight do
      for dx = -halfWidth, halfWidth do
        local position = { x = centre.x + dx, y = centre.y + dy, z = centre.z }
        local rect = map:getTileRect(position)
        say(string.format('tile %d %d %d rect %d %d %d %d', position.x, position.y, position.z, rect.x, rect.y,
          rect.width, rect.height))
      end
    end
    after()
  end)
end

local function loadThings()
  if session.assets then
    return g_things.loadAppearances('/things/')
  end
  return g_things.loadDat('/things/Vorlen') and g_sprites.loadSpr('/things/Vorlen')
end

function E2eSession.init()
  session = dofile('/session.lua')
  say('profile ' .. session.profile)
  g_gameConfig.setLastSupportedVersion(1600)
  g_game.setClientVersion(session.clientVersion)
  g_game.setProtocolVersion(session.protocolVersion)
  for _, feature in ipairs(session.features) do
    g_game.enableFeature(feature)
  end
  g_game.setCustomOs(10)
  if not g_crypt.rsaSetPublicKey(session.modulus, session.exponent) then
    say('the public key was refused')
  end
  if not loadThings() then
    say('the thing files did not load')
    g_app.exit()
    return
  end
  say('things loaded')
  makeMap()
  -- What the game's own scripts would register: the effect and the paperdoll the stand-in attaches.
  g_attachedEffects.registerByThing(1, 'spark', 1, 2)
  g_paperdolls.register(1, 1)

  g_game.onGameStart = function()
    say('onGameStart')
    -- The run with the stand-in's faults only listens.
    -- The window has its size by now.
    map:setRect(g_ui.getRootWidget():getRect())
    map:followCreature(g_game.getLocalPlayer())
    if session.scenario == 'session' then
      later(function()
        screenshots(1, walkTwice)
      end)
    end
  end
  g_game.onGameEnd = function()
    say('onGameEnd')
    later(g_app.exit)
  end
  g_game.onConnectionError = function(message, code)
    say('onConnectionError ' .. tostring(message) .. ' ' .. tostring(code))
  end
  g_game.onLoginError = function(message)
    say('onLoginError ' .. message)
  end
  g_game.onTalk = function(name, level, mode, text, channelId, position)
    say(string.format('talk %s|%d|%d|%s|%s', name, mode, channelId, text, pos(position)))
    if text == 'hello' and not talked then
      talked = true
      later(openBackpack)
    end
  end
  g_game.onDeath = function()
    say('onDeath')
    dead = true
  end
  -- The server's ping after the session's last message: once answered, the player leaves.
  g_game.onPing = function()
    if dead and not loggingOut then
      loggingOut = true
      later(function()
        say('logout')
        g_game.safeLogout()
      end)
    end
  end
  LocalPlayer.onCancelWalk = function(player, direction)
    say('onCancelWalk ' .. direction)
    -- The catalogue refuses a walk of its own later on: only the first refusal goes on to the talk.
    if cancelled then
      return
    end
    cancelled = true
    later(function()
      say('after cancel ' .. where(player))
      g_game.talk('hello')
    end)
  end
  Container.onOpen = function(container, previous)
    local items = {}
    for _, item in ipairs(container:getItems()) do
      items[#items + 1] = item:getId() .. ':' .. item:getCountOrSubType()
    end
    say('onOpen ' .. container:getId() .. ' ' .. container:getContainerItem():getId() .. ' ' .. container:getName()
      .. ' items ' .. table.concat(items, ' '))
  end
  invalidateEventCache()

  g_game.loginWorld(session.account, session.password, session.worldName, '127.0.0.1', session.port,
    session.character, session.token, session.sessionKey, '')
  say('login sent')
end
