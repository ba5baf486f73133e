-- The showcase: builds its window from showcase.qvui and brings it to life.
Showcase = {}

local window

function Showcase.init()
  g_ui.importStyle('showcase')
  g_particles.importParticle('sparks')
  -- The window's interface follows the window: the root lays out by anchors.
  local root = g_ui.getRootWidget()
  if not root:getLayout() then
    root:setLayout(UIAnchorLayout.create(root))
  end
  window = g_ui.displayUI('showcase')
  if not window then
    g_logger.error('showcase: the window could not be built')
    return
  end

  local button = window:getChildById('playButton')
  function button:onClick()
    g_logger.info('showcase: the button was clicked')
    return true
  end

  -- What is typed into the note is told, so a script can follow the player's text.
  local note = window:getChildById('note')
  function note:onTextChange(text)
    g_logger.info('showcase: typed ' .. text)
  end

  local sparks = UIParticles.create()
  sparks:setId('sparks')
  window:getChildById('sparkBox'):addChild(sparks)
  sparks:fill('parent')
  sparks:addEffect('sparks')

  -- The graph follows the frame rate, one sample a second.
  local graph = window:getChildById('fpsGraph')
  local line = graph:createGraph()
  graph:setLineColor(line, '#ffd070')
  function g_app.onFps(fps)
    graph:addValue(line, fps)
  end

  g_logger.info('showcase: ready')
end

function Showcase.terminate()
  g_app.onFps = nil
  if window then
    window:destroy()
    window = nil
  end
end
