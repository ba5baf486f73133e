-- The showcase: builds its window from showcase.qvui and brings it to life.
Showcase = {}

local window
local pageId = 0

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

  -- A small page of HTML and CSS; its widths are told once two looks a moment apart agree.
  pageId = g_html.load('showcase', 'showcase.html', window:getChildById('pageBox'))
  local page = pageId ~= 0 and g_html.getRootWidget(pageId) or nil
  if page then
    local last
    local looks = 0
    local function tell()
      local one = page:recursiveGetChildById('cellOne')
      local two = page:recursiveGetChildById('cellTwo')
      local widths = one and two and string.format('%d wide, cells %d and %d', page:getWidth(),
        one:getWidth(), two:getWidth())
      if widths and widths == last then
        g_logger.info('showcase: page laid out ' .. widths)
        g_logger.info(string.format('showcase: cells at %d %d and %d %d, as placed', one:getX(), one:getY(),
          two:getX(), two:getY()))
      elseif looks < 100 then
        last = widths
        looks = looks + 1
        g_dispatcher.scheduleEvent(tell, 100)
      else
        g_logger.error('showcase: the page did not settle')
      end
    end
    g_dispatcher.scheduleEvent(tell, 100)
  else
    g_logger.error('showcase: the page could not be built')
  end

  g_logger.info('showcase: ready')
end

function Showcase.terminate()
  g_app.onFps = nil
  if pageId ~= 0 then
    g_html.destroy(pageId)
    pageId = 0
  end
  if window then
    window:destroy()
    window = nil
  end
end
